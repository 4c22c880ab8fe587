// The archiver adding a file to an existing archive whose bytes are the
// input. An archive its record reader refuses is left byte for byte as it
// was; one it takes gets the file and keeps every other entry, reads back
// with the reader, and with libzip too where libzip took the input; a second
// run finds the file up to date and changes nothing. No run leaves a
// temporary file, and the file added is only read.
#include <fcntl.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "fuzz_check.h"
#include "platform/host/unique_fd.h"
#include "platform/programs/builtin_programs.h"
#include "platform/zip/zip_records.h"
#include "scratch_drive.h"

namespace {

const std::string kContent = "a file to archive, a file to archive, a file to archive\r\n";

struct World {
  testing_support::ScratchDrive drive;
  pc::HeadlessBackend* backend = nullptr;
  std::unique_ptr<pc::Machine> machine = drive.startMachine(&backend);
};

World& world() {
  static World instance;
  return instance;
}

// The entry names of an archive libzip accepts with its consistency check;
// false when it refuses it.
bool entryNames(zip_source_t* source, std::multiset<std::string>& names) {
  zip_error_t error;
  zip_error_init(&error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  zip_error_fini(&error);
  if (!archive) {
    zip_source_free(source);
    return false;
  }
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    names.insert(name ? name : "");
  }
  zip_discard(archive);
  return true;
}

bool namesOfBytes(const std::string& bytes, std::multiset<std::string>& names) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_error_fini(&error);
  return source && entryNames(source, names);
}

std::string contentOf(const std::filesystem::path& path, const char* entry) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) return "<archive refused>";
  std::string content;
  if (zip_file_t* file = zip_fopen(archive, entry, 0)) {
    char block[256];
    zip_int64_t n;
    while ((n = zip_fread(file, block, sizeof block)) > 0) content.append(block, static_cast<size_t>(n));
    if (n < 0) content = "<read failed>";
    zip_fclose(file);
  } else {
    content = "<no entry>";
  }
  zip_discard(archive);
  return content;
}

// The entry names as the archiver's own reader reads them; false when it refuses the archive.
bool recordNames(const std::filesystem::path& path, std::multiset<std::string>& names) {
  pc::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!fd || ::fstat(fd.get(), &info) != 0) return false;
  pc::zip::ArchiveRecords records;
  if (!pc::zip::readArchiveRecords(fd.get(), static_cast<uint64_t>(info.st_size), records).ok()) return false;
  for (const pc::zip::CentralRecord& record : records.entries) names.insert(record.name);
  return true;
}

bool sameIgnoringCase(std::string a, std::string b) {
  for (std::string* s : {&a, &b})
    for (char& c : *s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  World& w = world();
  const std::string old(reinterpret_cast<const char*>(data), size);
  for (const auto& entry : std::filesystem::directory_iterator(w.drive.root())) std::filesystem::remove_all(entry);
  w.drive.write("OLD.ZIP", old);
  w.drive.write("FILE.TXT", kContent);
  std::multiset<std::string> before, recordedBefore;
  const bool accepted = namesOfBytes(old, before);
  const bool readable = recordNames(w.drive / "OLD.ZIP", recordedBefore) || old.empty();

  const uint8_t code = pc::runZipProgram(*w.machine, " OLD.ZIP FILE.TXT");
  // FUZZ_SHOW=1 shows what the archiver said, to read a finding.
  if (std::getenv("FUZZ_SHOW")) std::fprintf(stderr, "exit %d\n%s", code, w.backend->transcript().c_str());
  w.backend->clearTranscript();

  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(w.drive.root())) left.insert(entry.path().filename());
  FUZZ_CHECK((left == std::set<std::string>{"OLD.ZIP", "FILE.TXT"}));
  FUZZ_CHECK(testing_support::ScratchDrive::read(w.drive / "FILE.TXT") == kContent);
  const std::string now = testing_support::ScratchDrive::read(w.drive / "OLD.ZIP");

  if (code != 0) {
    FUZZ_CHECK(now == old);
    FUZZ_CHECK(code == 2 || code == 3 || code == 14 || code == 18);
    return 0;
  }
  FUZZ_CHECK(readable);
  std::multiset<std::string> after;
  FUZZ_CHECK(recordNames(w.drive / "OLD.ZIP", after));
  // Every other entry is still there.
  for (const std::string& name : recordedBefore)
    if (!sameIgnoringCase(name, "FILE.TXT")) FUZZ_CHECK(after.count(name) >= recordedBefore.count(name));
  FUZZ_CHECK(after.size() == recordedBefore.size() || after.size() == recordedBefore.size() + 1);
  if (accepted) {
    std::multiset<std::string> libzipAfter;
    FUZZ_CHECK(namesOfBytes(now, libzipAfter));
    FUZZ_CHECK(contentOf(w.drive / "OLD.ZIP", "FILE.TXT") == kContent);
  }
  // Run again: the file is up to date, the archive stays as it is.
  FUZZ_CHECK(pc::runZipProgram(*w.machine, " OLD.ZIP FILE.TXT") == 0);
  w.backend->clearTranscript();
  FUZZ_CHECK(testing_support::ScratchDrive::read(w.drive / "OLD.ZIP") == now);
  return 0;
}
