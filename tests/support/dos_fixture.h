#pragma once
// A drive C: that holds what DOS names and attributes must cope with: long
// names, two names that differ only in case, a dot file, a subdirectory, a
// read-only file, hidden and system files, empty files, a name of exactly
// twelve characters and a symbolic link out of the drive.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <string>

#include "pc_fixture.h"
#include "platform/guest/pc.h"
#include "platform/guest/placement.h"

class DosDriveTest : public PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    drive.write("Long File Name.txt", "long");
    drive.write("readme.txt", "small");
    drive.write("README.TXT", "capitals");
    drive.write(".profile", "dot");
    drive.write("docs/inner.txt", "inner");
    drive.write("docs/sub/deep.txt", "deep");
    ::chmod(drive.write("LOCKED.TXT", "locked").c_str(), 0444);
    setDosAttribute(drive.write("HIDDEN.SYS", "hidden"), "0x22");
    setDosAttribute(drive.write("SYSTEM.DAT", "system"), "0x24");
    setDosAttribute(drive.write("PLAIN.TXT", "plain"), "0x00");
    drive.write("EMPTY.TXT", "");
    drive.write("ABCDEFGH.TXT", "twelve");
    outside.write("secret.txt", "secret");
    std::filesystem::create_symlink(outside / "secret.txt", drive / "secret.txt");
    std::filesystem::create_directory_symlink(outside.path(), drive / "outside");
  }

  static void setDosAttribute(const std::filesystem::path& file, const std::string& value) {
    ASSERT_EQ(::setxattr(file.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0), 0) << file;
  }

  // INT 21h with a name in DS:DX.
  static pc::Registers dosCall(uint16_t ax, const std::string& name, uint16_t cx = 0) {
    pc::Registers r;
    r.ax = ax;
    r.cx = cx;
    std::string asciiz = name + '\0';
    pc::Placement placed(asciiz);
    r.ds = placed.segment();
    r.dx = placed.offset();
    pc::interrupt(0x21, r);
    return r;
  }

  testing_support::TempDir outside;
};
