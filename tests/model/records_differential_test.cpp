// The records decoded by the plug-in and by the standard library's decoder of the language the
// service's other clients are written in (tests/json/oracle), on the same bodies: hostile ones and
// the fuzz corpora, each read as every record the service sends, plus deterministic mutations of
// them. Both must accept or refuse alike, with the same error text, and decode every field alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "model/records_json.h"
#include "model/summary_list.h"

namespace korvane::model {
namespace {

// Records printed as the oracle prints them: {field,...} in declaration order, [item,...], texts in
// hexadecimal, numbers in decimal, booleans as t or f.
class Dump {
 public:
  std::string take() { return std::move(out_); }
  Dump& text(const std::string& s) {
    static const char* const digits = "0123456789abcdef";
    sep();
    for (const unsigned char c : s) {
      out_ += digits[c >> 4];
      out_ += digits[c & 15];
    }
    return *this;
  }
  Dump& number(std::int64_t n) {
    sep();
    out_ += std::to_string(n);
    return *this;
  }
  Dump& flag(bool b) {
    sep();
    out_ += b ? 't' : 'f';
    return *this;
  }
  Dump& open(char c) {
    sep();
    out_ += c;
    first_ = true;
    return *this;
  }
  Dump& close(char c) {
    out_ += c;
    first_ = false;
    return *this;
  }
  template <class T, class F>
  Dump& list(const std::vector<T>& items, F&& each) {
    open('[');
    for (const auto& item : items) each(*this, item);
    return close(']');
  }

 private:
  void sep() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  std::string out_;
  bool first_ = true;
};

void dump(Dump& d, const std::string& s) {
  d.text(s);
}
void dump(Dump& d, const Backend& b) {
  d.open('{').text(b.NubivexBackend).text(b.Type).text(b.CloudBackend).close('}');
}
void dump(Dump& d, const Group& g) {
  d.open('{')
      .text(g.Guid)
      .text(g.Uri)
      .text(g.Label)
      .number(g.InitialSize)
      .number(g.CurrentSize)
      .flag(g.Mapped)
      .close('}');
}
void dump(Dump& d, const GroupSummary& g) {
  d.open('{').text(g.Label).number(g.InitialSize).number(g.CurrentSize).flag(g.Mapped).close('}');
}
template <class PhaseRecord>
void dumpPhase(Dump& d, const PhaseRecord& p) {
  d.open('{')
      .number(p.Id.value)
      .text(p.StartTime)
      .text(p.CompletionTime)
      .number(p.DesiredDuration)
      .close('}');
}
void dump(Dump& d, const PhaseInfo& p) {
  dumpPhase(d, p);
}
void dump(Dump& d, const PhaseSummary& p) {
  dumpPhase(d, p);
}
const auto each = [](Dump& d, const auto& item) { dump(d, item); };

void dump(Dump& d, const Deployment& r) {
  d.open('{').text(r.Id).text(r.OrgId).text(r.Org).text(r.SpaceId).text(r.Space);
  dump(d, r.Backends);
  d.text(r.CloudBackend)
      .text(r.Label)
      .text(r.Description)
      .flag(r.AutoTransition)
      .text(r.Status)
      .number(r.CurrentPhase.value)
      .list(r.Routes, each);
  dump(d, r.GroupA);
  dump(d, r.GroupB);
  d.list(r.Phases, each).text(r.Algorithm).list(r.StatusMessages, each).close('}');
}
void dump(Dump& d, const DeploySummary& r) {
  d.open('{')
      .text(r.Id)
      .text(r.Label)
      .text(r.Description)
      .text(r.Status)
      .text(r.OrgId)
      .text(r.Org)
      .text(r.SpaceId)
      .text(r.Space);
  dump(d, r.GroupA);
  dump(d, r.GroupB);
  d.list(r.Phases, each);
  dump(d, r.Backends);
  d.list(r.Routes, each).number(r.CurrentPhase.value).close('}');
}
void dump(Dump& d, const UpdateServerInfo& r) {
  d.open('{').list(r.CloudBackends, each).text(r.Version).text(r.UiEndpoint).close('}');
}
void dump(Dump& d, const UpdateServerError& r) {
  d.open('{').text(r.StatusText).text(r.MoreInfo).text(r.Message).text(r.Exception).close('}');
}

std::string errorLine(const Error& e) {
  Dump d;
  d.text(e.text());
  return "error " + d.take();
}

template <class Record>
std::string decoded(const std::string& body) {
  Record record;
  if (auto bad = decodeJson(body, record)) return errorLine(*bad);
  Dump d;
  dump(d, record);
  return "ok " + d.take();
}

// What a reading promises of a summary, to be compared with the same of the whole reading. Of the
// phases the table reads how many there are, every id, and whole the entry at the position of the
// current phase and the first entry with its id.
void dumpRead(Dump& d, const DeploySummary& r, SummaryStream::Reading reading) {
  d.text(r.Id);
  if (reading == SummaryStream::Reading::IdOnly) return;
  d.text(r.Label).text(r.Status).text(r.GroupA.Label).number(r.GroupA.CurrentSize);
  d.text(r.GroupB.Label).number(r.GroupB.CurrentSize);
  const std::int64_t current = r.CurrentPhase.value;
  std::size_t first = r.Phases.size();
  for (std::size_t i = 0; i < r.Phases.size() && first == r.Phases.size(); ++i) {
    if (r.Phases[i].Id.value == current) first = i;
  }
  d.open('[');
  for (std::size_t i = 0; i < r.Phases.size(); ++i) {
    if (static_cast<std::int64_t>(i) == current || i == first) {
      dump(d, r.Phases[i]);
    } else {
      d.number(r.Phases[i].Id.value);
    }
  }
  d.close(']');
  d.text(r.Backends.Type).list(r.Routes, each).number(r.CurrentPhase.value);
}

// Read as Whole the list is dumped in full; read otherwise only what that reading promises is.
std::string listLine(const Result<std::vector<DeploySummary>>& read,
                     SummaryStream::Reading reading = SummaryStream::Reading::Whole) {
  if (read.err) return errorLine(*read.err);
  Dump d;
  if (reading == SummaryStream::Reading::Whole) {
    d.list(read.value, each);
  } else {
    for (const auto& summary : read.value) dumpRead(d, summary, reading);
  }
  return "ok " + d.take();
}

// The list as the plug-in reads it, in parts of 128 KiB arriving 16 KiB at a time.
std::string decodedList(const std::string& body) {
  return listLine(testing::readList(body));
}

// The list cut at every place it can be, arriving feedBytes at a time: the slots it visits make the
// same list as the whole body.
std::string streamedList(const std::string& body, SummaryStream::Reading reading, std::size_t feedBytes) {
  return listLine(testing::readList(body, {reading, /*partBytes=*/1, feedBytes}), reading);
}

const std::pair<const char*, std::function<std::string(const std::string&)>> kKinds[] = {
    {"deployment", decoded<Deployment>},
    {"summary", decoded<DeploySummary>},
    {"info", decoded<UpdateServerInfo>},
    {"error", decoded<UpdateServerError>},
    {"list", decodedList},
};

struct Body {
  std::string name;
  std::string text;
};

// Runs every body through the oracle as every kind; returns its lines in that order.
std::vector<std::string> oracle(const std::vector<Body>& bodies) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("korvane-json-oracle-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream in(dir / "in", std::ios::binary);
    for (const auto& body : bodies) {
      for (const auto& [kind, decode] : kKinds) {
        in << kind << ' ' << body.text.size() << '\n' << body.text;
      }
    }
  }
  const std::string command = std::string("'") + KORVANE_JSON_ORACLE + "' <'" + (dir / "in").string() +
                              "' >'" + (dir / "out").string() + "'";
  const int status = std::system(command.c_str());
  std::vector<std::string> lines;
  std::ifstream out(dir / "out", std::ios::binary);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(status, 0) << "the oracle failed";
  return lines;
}

// One mismatch per body and kind at most, shown with both lines decoded back to text.
void compare(const std::vector<Body>& bodies) {
  const std::vector<std::string> expected = oracle(bodies);
  ASSERT_EQ(expected.size(), bodies.size() * std::size(kKinds));
  std::size_t line = 0;
  for (const auto& body : bodies) {
    for (const auto& [kind, decode] : kKinds) {
      const std::string got = decode(body.text);
      EXPECT_EQ(got, expected[line]) << body.name << " as " << kind;
      if (std::string_view(kind) == "list") {
        // A few bytes at a time, and runs of a size between 100 and 16,384 bytes chosen by the body.
        const std::size_t run = 100 + body.text.size() * 7919 % 16285;
        for (const std::size_t feedBytes : {std::size_t{3}, run}) {
          EXPECT_EQ(streamedList(body.text, SummaryStream::Reading::Whole, feedBytes), expected[line])
              << body.name << " as a streamed list arriving " << feedBytes << " bytes at a time";
        }
        const auto whole = testing::readList(body.text);
        for (const auto reading : {SummaryStream::Reading::IdOnly, SummaryStream::Reading::Shown}) {
          EXPECT_EQ(streamedList(body.text, reading, 3), listLine(whole, reading))
              << body.name << " read in part (" << static_cast<int>(reading) << ")";
        }
      }
      ++line;
    }
  }
}

std::string nested(std::size_t levels) {
  return R"({"_id":"deep","unknown":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

std::vector<Body> hostileBodies() {
  std::vector<Body> b = {
      // Text the parser refuses that the other clients read as U+FFFD.
      {"lone high surrogate", R"({"a":{"description":"cut \ud83d","label":"x"}})"},
      {"lone low surrogate", R"({"description":"\ude00x","message":"\udfff"})"},
      {"reversed pair", R"({"description":"\ude00\ud83d","status_messages":["\ud83d\ude00"]})"},
      {"high before another escape", R"({"label":"\ud83d\u0041\ud83d\ud83d\ude00\ud800\\"})"},
      {"high at the end of the text", R"({"label":"\ud800"})"},
      {"surrogate written as UTF-8", "{\"label\":\"\xED\xA0\x80\",\"v\":{\"description\":\"\xED\xBF\xBF\"}}"},
      {"overlong encodings", "{\"label\":\"\xC0\x80|\xE0\x80\x80|\xF0\x80\x80\x80|\xC1\xBF\"}"},
      {"stray continuation bytes",
       "{\"message\":\"a\x80\xBF"
       "b\",\"x\":{\"label\":\"\x80\"}}"},
      {"cut sequences", "{\"message\":\"\xE2\x82\",\"label\":\"\xF0\x9F\x98\"}"},
      {"bytes never in UTF-8", "{\"message\":\"\xF5\xFF\xFE\xF4\x90\x80\x80\"}"},
      {"valid text of every length", "{\"message\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F\"}"},
      {"broken keys", "{\"a\xFF\":{\"label\":\"1\"},\"a\xFE\":{\"label\":\"2\"},\"l\xFF\":null}"},
      {"broken byte outside strings", "{\"label\":\"x\"}\xFF"},
      {"broken byte before the value", "\xFF{}"},
      {"byte-order mark", "\xEF\xBB\xBF{\"label\":\"x\"}"},
      {"controls inside strings",
       "{\"label\":\"a\x01"
       "b\"}"},
      {"tab inside a skipped string", "{\"other\":\"a\tb\",\"label\":\"x\"}"},
      {"escaped controls", R"({"label":"\u0000\u001f\b\f\n\r\t\/\\\""})"},
      // Numbers: checked only where a member takes them.
      {"number beyond floats in a used member", R"({"current_phase":1e400,"label":"x"})"},
      {"number beyond floats in a text member", R"({"label":1e400})"},
      {"number beyond floats unused", R"({"x":{"y":[1e400,-1e400]},"label":"x"})"},
      {"number beyond floats in the list", R"({"a":{"label":"x","x":[2e308]}})"},
      {"number beyond floats after a type error",
       R"({"current_phase":"2","x":1e400,"group_A":{"initial_size":1e400}})"},
      {"tiny number", R"({"current_phase":1e-400,"x":{"current_phase":4.9e-324}})"},
      {"long integers", R"({"current_phase":123456789012345678901234,"y":123456789012345678901234})"},
      {"64-bit bounds",
       R"({"current_phase":9223372036854775807,"a":{"current_phase":-9223372036854775808}})"},
      {"past 64 bits", R"({"current_phase":9223372036854775808,"a":{"current_phase":18446744073709551616}})"},
      {"below 64 bits", R"({"current_phase":-9223372036854775809})"},
      {"32-bit bounds", R"({"group_A":{"initial_size":2147483647,"current_size":-2147483648}})"},
      {"past 32 bits",
       R"({"group_A":{"initial_size":2147483648},"phases":[{"desired_duration":-2147483649}]})"},
      {"integral numbers written as floats",
       R"({"current_phase":1.0,"a":{"current_phase":2.0,"phases":[{"id":1e2}]}})"},
      {"negative zero", R"({"current_phase":-0,"a":{"current_phase":-0.0,"group_A":{"current_size":-0}}})"},
      {"zero with exponent", R"({"current_phase":0e5,"a":{"current_phase":0E-5}})"},
      {"fractions", R"({"current_phase":1.5,"a":{"current_phase":1.5,"group_B":{"initial_size":2.5}}})"},
      {"beyond 2^53",
       R"({"a":{"current_phase":9007199254740993},"b":{"current_phase":9223372036854775000.0},"c":{"current_phase":9.2233720368547748e18}})"},
      // Held as floats, these read back as the integer of their shortest form: powers of two, where
      // the gap below a float is half the gap above, their neighbours, and the bounds of 64 bits.
      {"powers of two beyond 2^53",
       R"({"a":{"current_phase":18014398509481984},"b":{"current_phase":1152921504606846976},)"
       R"("c":{"current_phase":4611686018427387904},"d":{"current_phase":-4611686018427387904},)"
       R"("e":{"current_phase":1152921504606846975},"f":{"current_phase":1152921504606847233},)"
       R"("g":{"current_phase":9223372036854775807},"h":{"current_phase":-9223372036854775808},)"
       R"("i":{"current_phase":295147905179352825856},"j":{"current_phase":99999999999999991611392},)"
       R"("k":{"current_phase":123456789012345678},"l":{"current_phase":9007199254740993}})"},
      {"float form from 1e21",
       R"({"a":{"current_phase":1e20},"b":{"current_phase":1e21},"c":{"phases":[{"id":1e-7}]}})"},
      {"small integers with exponents", R"({"a":{"current_phase":25e-1},"b":{"current_phase":3E0}})"},
      // Nesting.
      {"nesting of 10,000", nested(10000)},
      {"nesting of 10,001", nested(10001)},
      {"arrays of 10,000", std::string(10000, '[') + std::string(10000, ']')},
      {"arrays of 10,001", std::string(10001, '[') + std::string(10001, ']')},
      {"deep object values", "{\"a\":" + std::string(9999, '[') + std::string(9999, ']') + "}"},
      // Keys.
      {"duplicate keys", R"({"label":"1","label":"2","a":{"label":"3","label":"4"}})"},
      {"duplicate keys in any case",
       R"({"LABEL":"1","label":"2","Label":"3","a":{"LABEL":"1","label":"2","Label":"3"}})"},
      {"duplicate groups merge",
       R"({"group_a":{"label":"x","current_size":1},"GROUP_A":{"guid":"y","current_size":2},)"
       R"("a":{"group_a":{"label":"x","current_size":1},"GROUP_A":{"label":"z"}}})"},
      {"duplicate lists merge", R"({"phases":[{"id":1},{"id":2}],"Phases":[{"start_time":"t"}],)"
                                R"("a":{"phases":[{"id":1},{"id":2}],"PHASES":[{"start_time":"t"}]}})"},
      // The phases the list shows, from keys repeated in every case: the entry at the current phase's
      // position and the first of its id, merged from each array as the standard library merges them.
      {"phases keys in three cases",
       R"({"a":{"current_phase":2,"phases":[{"id":0,"start_time":"a0"},{"id":1},)"
       R"({"id":2,"start_time":"a2","completion_time":"c2"},{"id":3},{"id":4}],)"
       R"("PHASES":[{"start_time":"b0"},{"id":9}],)"
       R"("Phases":[{"id":0},{"id":2,"desired_duration":60},{"desired_duration":5},{"id":2}]}})"},
      {"phases emptied then filled",
       R"({"a":{"phases":[{"id":1,"start_time":"x"},{"id":2}],"Phases":null,"phaseS":[null,{"id":1}],)"
       R"("current_phase":1},"b":{"current_phase":1,"PHASES":[{"id":1,"start_time":"y"},{"id":1}],)"
       R"("phases":[{"completion_time":"z"}]}})"},
      {"current phase listed twice",
       R"({"a":{"current_phase":2,"phases":[{"id":2,"start_time":"first"},{"id":1},)"
       R"({"id":2,"start_time":"second","completion_time":"done"}]}})"},
      {"phase id repeated in an entry",
       R"({"a":{"current_phase":1,"phases":[{"id":0},{"id":3,"ID":1,"start_time":"s","START_TIME":"S"}]}})"},
      {"current phase out of range", R"({"a":{"current_phase":7,"phases":[{"id":7,"start_time":"s"}]},)"
                                     R"("b":{"current_phase":-1,"phases":[{"id":-1,"start_time":"t"}]}})"},
      {"phase entries of every kind",
       R"({"a":{"current_phase":1,"phases":[null,7,{"x":1},{"iD":null},{"id":"1"},{"ID":1,"start_time":"s"},)"
       R"({"id":true}]},"b":{"current_phase":1,"phases":[{"id":0},{"id":1.0,"start_time":"t"}]},)"
       R"("c":{"current_phase":-9007199254740993,"phases":[{"id":-9007199254740993,"start_time":"u"}]}})"},
      {"phases of the wrong kind",
       R"({"a":{"current_phase":0,"phases":[{"id":0,"start_time":"s"}],"PHASES":{"id":0},)"
       R"("Phases":[7,"x",{"id":"0","desired_duration":9}]}})"},
      {"duplicate names in the list",
       R"({"a":{"label":"1"},"b":null,"a":{"label":"2"},"b":{"label":"3"},"c":{},"c":null})"},
      {"kelvin sign and long s",
       "{\"bac\xE2\x84\xAA"
       "ends\":{\"type\":\"k\"},\"\xC5\xBFtatus\":\"S\",\"a\":{\"\xC5\xBFtatus\":\"S\"}}"},
      {"a key three bytes longer than its member",
       "{\"bac\xE2\x84\xAA"
       "end\xC5\xBF\":{\"type\":\"k\"}}"},
      {"escaped keys", R"({"\u005fid":"x","\u0061":{"\u006cabel":"y"}})"},
      {"keys close to members",
       R"({"_id ":"x","label\u0000":"y","mapped":true,"group_A":{"mapped":true,"MAPPED":false}})"},
      // Shapes.
      {"empty", ""},
      {"white space", " \t\r\n"},
      {"null", "null"},
      {"null with space", " null \n"},
      {"number root", "42"},
      {"string root", R"("x")"},
      {"bool root", "true"},
      {"array root", R"([{"label":"x"}])"},
      {"list members of every kind", R"({"a":1,"b":"x","c":true,"d":[],"e":{},"f":null,"g":{"label":[]}})"},
      {"wrong types",
       R"({"label":1,"routes":"r","group_A":[],"phases":{},"autotransition":"t","cloud_backends":"c","message":{}})"},
      {"nulls", R"({"label":null,"routes":null,"group_A":null,"phases":null,"a":{"phases":null}})"},
      {"list with null elements",
       R"({"routes":["a",null,"b"],"phases":[null,{"id":2}],"cloud_backends":[null]})"},
      // Trailing input and other faults.
      {"trailing garbage", R"({"label":"x"} x)"},
      {"two documents", R"({}{})"},
      {"closing bracket too many", R"({"a":[]]})"},
      {"NUL after the value", std::string("{}\0", 3)},
      {"cut off", R"({"a":{"label":"x")"},
      // Cut off inside a token: the standard library reads one blank more at the end, and names it
      // where a blank cannot stand.
      {"cut off inside an escape", R"({"a":{"label":"x\)"},
      {"cut off inside a \\u escape", R"({"label":"\u12)"},
      {"cut off inside a literal", R"({"mapped":tru)"},
      {"cut off after a minus", R"({"current_phase":-)"},
      {"cut off after a decimal point", R"([1.)"},
      {"cut off in an exponent", R"({"a":[1e+)"},
      {"cut off after a number", R"({"current_phase":12)"},
      {"cut off inside a string root", R"("x\)"},
      {"comma before the end", R"({"a":1,})"},
      {"leading zero", R"({"current_phase":01})"},
      {"minus alone", R"({"current_phase":-})"},
      {"bare decimal point", R"({"current_phase":1.})"},
      {"exponent without digits", R"({"current_phase":1e+})"},
      {"plus sign", R"({"current_phase":+1})"},
      {"bad escape", R"({"label":"\x"})"},
      {"short unicode escape", R"({"label":"\u12"})"},
      {"literal cut", R"({"mapped":tru})"},
      {"single quotes", R"({'label':'x'})"},
      {"unquoted key", R"({label:"x"})"},
      {"white space the grammar has not", "{\"label\":\"x\"}\f"},
      // Where the list is cut while it arrives: commas in strings, runs of backslashes, commas that
      // separate nothing, and faults after a number beyond floats.
      {"commas in strings",
       R"({"a":{"label":"x,y","description":"\",\""},"b":{"label":"\\","routes":["\\\",",","]}})"},
      {"space around commas", "{ \"a\" : {\"label\":\"1\"} \n, \"b\":{\"label\":\"2\"} ,\t\"c\":null }"},
      {"two commas", R"({"a":{"label":"1"},,"b":{"label":"2"}})"},
      {"comma after the root", R"({"a":{"label":"1"}},{"b":{"label":"2"}})"},
      {"cut off after a member", R"({"a":{"label":"1"},"b":{"label":"2"},)"},
      {"nested commas", R"({"a":{"routes":["x","y"],"phases":[{"id":1},{"id":2}]},"b":[1,[2,{"c":3}]]})"},
      {"beyond floats then a fault", R"({"a":{"x":1e400},"b":{"label":"2"},"c":tru})"},
      {"beyond floats then well formed", R"({"a":{"label":"1"},"b":{"x":-1e400},"c":{"x":1e999}})"},
  };
  return b;
}

std::vector<Body> corpusBodies() {
  std::vector<Body> bodies;
  for (const char* folder : {"fuzz/json_records/corpus", "fuzz/host_config/corpus"}) {
    const auto dir = std::filesystem::path(KORVANE_SOURCE_DIR) / folder;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      bodies.push_back({entry.path().filename().string(), text.str()});
    }
  }
  return bodies;
}

// Each corpus body with hostile pieces put in at many places: a fixed pseudo-random sequence, so a
// failure repeats.
std::vector<Body> mutations(const std::vector<Body>& seeds) {
  const std::string pieces[] = {
      "\\ud83d",
      "\\ude00",
      "\xED\xA0\x80",
      "\xFF",
      "\xC0\x80",
      "\x80",
      "1e400",
      "-0",
      "9223372036854775808",
      "1.0",
      "\x01",
      "\"",
      "\\",
      ",",
      "}",
      "]",
      "[",
      "{",
      ":",
      "null",
      "\xEF\xBB\xBF",
      "\\u0000",
      "2147483648",
      "\"label\":\"l\",",
      "\"LABEL\":1,",
  };
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  const auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::vector<Body> out;
  for (const auto& seed : seeds) {
    if (seed.text.empty()) continue;
    for (int k = 0; k < 60; ++k) {
      std::string text = seed.text;
      const std::size_t at = next() % (text.size() + 1);
      const std::string& piece = pieces[next() % std::size(pieces)];
      if (next() % 3 == 0 && at < text.size()) {
        text.replace(at, 1, piece);
      } else {
        text.insert(at, piece);
      }
      out.push_back({seed.name + " with a piece at " + std::to_string(at), std::move(text)});
    }
  }
  return out;
}

TEST(RecordsDifferential, HostileBodiesDecodeAsTheStandardLibraryDecodesThem) {
  compare(hostileBodies());
}

TEST(RecordsDifferential, FuzzCorporaAndTheirMutationsDecodeAsTheStandardLibraryDecodesThem) {
  const auto corpus = corpusBodies();
  ASSERT_FALSE(corpus.empty());
  compare(corpus);
  auto seeds = corpus;
  for (const auto& body : hostileBodies()) {
    if (body.text.size() < 2000) seeds.push_back(body);
  }
  compare(mutations(seeds));
}

}  // namespace
}  // namespace korvane::model
