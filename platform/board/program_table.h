#pragma once
// The built-in programs of drive Z:, found by exec in a table that the machine
// fills at start.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace pc {

class Machine;

class ProgramTable {
 public:
  // Runs with its command tail (without count byte and carriage return) and
  // returns its exit code.
  using Program = std::function<uint8_t(Machine&, const std::string& tail)>;

  void add(const std::string& dosName, Program program) { programs_[dosName] = std::move(program); }
  const Program* find(const std::string& dosName) const {
    auto it = programs_.find(dosName);
    return it == programs_.end() ? nullptr : &it->second;
  }
  const std::map<std::string, Program>& all() const { return programs_; }

 private:
  std::map<std::string, Program> programs_;
};

}  // namespace pc
