#pragma once
// JSON forms of the records. Keys, in the order written: see records_json.cpp. Encoding writes every
// member, compact. Decoding matches keys without regard to case, skips unknown members, leaves
// members that are absent or null as they were (a null list is emptied), and returns the first type
// or range error ("json: cannot unmarshal ..."), or the syntax or limit error of malformed input.
#include <string>
#include <vector>

#include "errors/error.h"
#include "json/reader.h"
#include "json/writer.h"
#include "model/records.h"

namespace korvane::model {

std::string encodeJson(const CmdBegin& record);
std::string encodeJson(const CmdStep& record);
std::string encodeJson(const CmdAbort& record);

// Decode a body into the record. The body's spare capacity serves as the parser's padding.
MaybeError decodeJson(const std::string& body, Deployment& record);
MaybeError decodeJson(const std::string& body, DeploySummary& record);
MaybeError decodeJson(const std::string& body, UpdateServerInfo& record);
MaybeError decodeJson(const std::string& body, UpdateServerError& record);

// The list answer is read with ListAnswerReader (list_answer_reader.h).

// Readers for use inside other documents.
void readDeployment(json::Reader& r, json::Value v, Deployment& out);
void readDeploySummary(json::Reader& r, json::Value v, DeploySummary& out);
// Only what the deployment list shows of a summary, as readDeploySummary reads it: Id, Label,
// Status, the groups' Label and CurrentSize, the Type of Backends, Routes, CurrentPhase and of Phases
// as many entries, each with its Id, the entry at the position CurrentPhase and the first entry whose
// Id is CurrentPhase whole; every other member is passed over.
void readDeploySummaryShown(json::Reader& r, json::Value v, DeploySummary& out);
// Only the Id of a summary, as readDeploySummary reads it; every other member is passed over.
void readDeploySummaryId(json::Reader& r, json::Value v, DeploySummary& out);

}  // namespace korvane::model
