#include "store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "machine.h"
#include "wire.h"

namespace korvane::sim {
namespace {

std::string hex(unsigned long long v, int digits) {
  static const char* const d = "0123456789abcdef";
  std::string out(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = d[v & 15];
  return out;
}

// A GUID that always comes out the same for the same name (the organisation's).
std::string nameGuid(const std::string& name) {
  unsigned long long h = 1469598103934665603ULL;
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ULL;
  unsigned long long h2 = h * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL;
  const std::string a = hex(h, 16), b = hex(h2, 16);
  return a.substr(0, 8) + "-" + a.substr(8, 4) + "-" + a.substr(12, 4) + "-" + b.substr(0, 4) + "-" +
         b.substr(4, 12);
}

void writeAll(int fd, const std::string& data, const std::string& path) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) throw std::runtime_error("cannot write " + path);
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

Refusal notFound(const std::string& key) {
  return Refusal{404, "DeploymentNotFoundException",
                 "No deployment with label or id '" + key + "' in this space"};
}

IdSource::IdSource(unsigned long long seed) : state_(seed) {}
IdSource::IdSource()
    : state_((static_cast<unsigned long long>(std::random_device{}()) << 32) ^ std::random_device{}()) {}

unsigned long long IdSource::next() {  // splitmix64
  unsigned long long z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::string IdSource::deploymentId() {
  return hex(next(), 16) + hex(next(), 8);
}

std::string IdSource::guid() {
  const std::string a = hex(next(), 16), b = hex(next(), 16);
  return a.substr(0, 8) + "-" + a.substr(8, 4) + "-4" + a.substr(13, 3) + "-a" + b.substr(1, 3) + "-" +
         b.substr(4, 12);
}

std::optional<SavedState> readStateFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    if (::access(path.c_str(), F_OK) != 0) return std::nullopt;
    throw std::runtime_error("cannot read state file " + path);
  }
  std::stringstream text;
  text << in.rdbuf();
  try {
    const nlohmann::json j = nlohmann::json::parse(text.str());
    SavedState s;
    s.serviceTime = fromEpochNanos(j.at("service_time_ns").get<long long>());
    s.nextSequence = j.at("next_sequence").get<long long>();
    for (const auto& d : j.at("deployments")) s.deployments.push_back(fromState(d));
    return s;
  } catch (const std::exception& e) {
    throw std::runtime_error("state file " + path + " is damaged: " + e.what());
  }
}

Store::Store(ServiceClock& clock, Environment env, std::string statePath, IdSource ids)
    : clock_(clock), env_(std::move(env)), statePath_(std::move(statePath)), ids_(ids) {}

void Store::restore(SavedState state) {
  std::lock_guard lock(mutex_);
  entries_.clear();
  byId_.clear();
  nextSequence_ = state.nextSequence;
  for (Deployment& d : state.deployments) {
    const long long seq = d.sequence;
    nextSequence_ = std::max(nextSequence_, seq + 1);
    byId_[d.id] = seq;
    entries_[seq] = Entry{std::move(d), {}};
  }
}

void Store::adopt(Deployment d) {
  std::lock_guard lock(mutex_);
  d.sequence = nextSequence_++;
  if (d.orgId.empty()) d.orgId = nameGuid(d.org);
  byId_[d.id] = d.sequence;
  const long long seq = d.sequence;
  entries_[seq] = Entry{std::move(d), {}};
  dirty_ = true;
}

void Store::persist() {
  std::lock_guard lock(mutex_);
  save(clock_.now());
}

Store::Entry* Store::lookup(const std::string& space, const std::string& key) {
  if (key.empty()) return nullptr;
  if (auto it = byId_.find(key); it != byId_.end()) {
    Entry& e = entries_.at(it->second);
    if (e.deployment.spaceId == space) return &e;
  }
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)  // the newest deployment with the label
    if (it->second.deployment.spaceId == space && it->second.deployment.label == key) return &it->second;
  return nullptr;
}

bool Store::advanceEntry(Entry& e, ServiceTime now) {
  if (!advance(e.deployment, now, env_)) return false;
  changed(e);
  return true;
}

void Store::changed(Entry& e) {
  e.summary.clear();
  dirty_ = true;
}

void Store::save(ServiceTime now) {
  if (statePath_.empty() || !dirty_) return;
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [seq, e] : entries_) list.push_back(toState(e.deployment));
  const nlohmann::json j{{"format", 1},
                         {"service_time_ns", toEpochNanos(now)},
                         {"next_sequence", nextSequence_},
                         {"deployments", std::move(list)}};
  const std::string tmp = statePath_ + ".tmp";
  try {
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + tmp);
    try {
      writeAll(fd, j.dump(), tmp);
      if (::fsync(fd) != 0) throw std::runtime_error("cannot flush " + tmp);
    } catch (...) {
      ::close(fd);
      throw;
    }
    ::close(fd);
    if (std::rename(tmp.c_str(), statePath_.c_str()) != 0)
      throw std::runtime_error("cannot replace " + statePath_);
    dirty_ = false;
  } catch (const std::exception& e) {
    // The change stays in memory; the next change tries again.
    std::cerr << "korvane-sim: state not saved: " << e.what() << std::endl;
  }
}

Outcome Store::create(const std::string& space, const std::string& body) {
  auto spec = parseCreate(body);
  if (auto* r = std::get_if<Refusal>(&spec)) return *r;
  std::lock_guard lock(mutex_);
  const ServiceTime now = clock_.now();
  Deployment d = startDeployment(std::get<CreateSpec>(spec), env_, space, now);
  d.id = ids_.deploymentId();
  d.orgId = nameGuid(d.org);
  d.groupA.guid = ids_.guid();
  d.groupB.guid = ids_.guid();
  d.sequence = nextSequence_++;
  byId_[d.id] = d.sequence;
  Entry& e = entries_[d.sequence] = Entry{std::move(d), {}};
  dirty_ = true;
  save(now);
  return deploymentJson(e.deployment).dump();
}

Outcome Store::get(const std::string& space, const std::string& key) {
  std::lock_guard lock(mutex_);
  Entry* e = lookup(space, key);
  if (!e) return notFound(key);
  const ServiceTime now = clock_.now();
  advanceEntry(*e, now);
  save(now);
  return deploymentJson(e->deployment).dump();
}

std::string Store::list(const std::string& space) {
  std::lock_guard lock(mutex_);
  const ServiceTime now = clock_.now();
  std::string out;
  out.reserve(lastListSize_ + 4096);
  out += '{';
  for (auto& [seq, e] : entries_) {
    if (e.deployment.spaceId != space) continue;
    advanceEntry(e, now);
    if (e.summary.empty()) e.summary = summaryJson(e.deployment).dump();
    if (out.size() > 1) out += ',';
    out += nlohmann::json(e.deployment.id).dump();
    out += ':';
    out += e.summary;
  }
  out += '}';
  lastListSize_ = out.size();
  save(now);
  return out;
}

Outcome Store::act(const std::string& space, const std::string& key,
                   const std::function<std::optional<Refusal>(Deployment&, ServiceTime)>& action) {
  std::lock_guard lock(mutex_);
  Entry* e = lookup(space, key);
  if (!e) return notFound(key);
  const ServiceTime now = clock_.now();
  advanceEntry(*e, now);
  std::optional<Refusal> refusal = action(e->deployment, now);
  if (!refusal) {
    changed(*e);
    advanceEntry(*e, now);  // a step into a phase without duration ends it at once
  }
  save(now);
  if (refusal) return *refusal;
  return deploymentJson(e->deployment).dump();
}

Outcome Store::step(const std::string& space, const std::string& key, const std::string& body) {
  auto spec = parseStep(body);
  if (auto* r = std::get_if<Refusal>(&spec)) return *r;
  return act(space, key,
             [&](Deployment& d, ServiceTime now) { return sim::step(d, std::get<StepSpec>(spec), now); });
}

Outcome Store::abort(const std::string& space, const std::string& key, const std::string& body) {
  auto from = parseAbort(body);
  if (auto* r = std::get_if<Refusal>(&from)) return *r;
  return act(space, key,
             [&](Deployment& d, ServiceTime now) { return sim::abort(d, std::get<int>(from), now); });
}

Outcome Store::pause(const std::string& space, const std::string& key) {
  return act(space, key, [](Deployment& d, ServiceTime now) { return sim::pause(d, now); });
}

Outcome Store::resume(const std::string& space, const std::string& key) {
  return act(space, key, [](Deployment& d, ServiceTime now) { return sim::resume(d, now); });
}

std::optional<Refusal> Store::remove(const std::string& space, const std::string& key, bool force) {
  std::lock_guard lock(mutex_);
  Entry* e = lookup(space, key);
  if (!e) return notFound(key);
  const ServiceTime now = clock_.now();
  advanceEntry(*e, now);
  if (auto refusal = checkDeletable(e->deployment, force)) {
    save(now);
    return refusal;
  }
  const long long seq = e->deployment.sequence;
  byId_.erase(e->deployment.id);
  entries_.erase(seq);
  dirty_ = true;
  save(now);
  return std::nullopt;
}

std::optional<Deployment> Store::find(const std::string& space, const std::string& key) {
  std::lock_guard lock(mutex_);
  Entry* e = lookup(space, key);
  if (!e) return std::nullopt;
  advanceEntry(*e, clock_.now());
  return e->deployment;
}

std::size_t Store::size() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace korvane::sim
