#pragma once
/// @file biosutil.h
/// BIOSUTIL: DOS and BIOS services for programs of the virtual PC.
///
/// Every routine takes its arguments by reference in a fixed order and
/// answers through its out-arguments; some inputs are written back (a drive
/// or file specification completed, a height cut to a count), as each routine
/// says. Status results are 1 for success or yes and 0 for failure or no; the
/// DOS error codes themselves are not passed on. Texts are code page 437
/// bytes. A routine keeps nothing between calls.
///
/// Every routine needs a running virtual PC (a lxorb::VirtualPc, see
/// virtual_pc.h); the DOS state it reads or changes (the current drive and
/// directory, the disk transfer address) is that machine's.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/basic_text.h"
#include "base/interrupt_calls.h"

namespace lxorb {

// ---- Current drive and directory -----------------------------------------

/// Reads the current drive: `drive` is set to its capital letter and ":"
/// ("C:").
void GetCurrentDrive(Text& drive);

/// Reads the current directory of a drive as a full path. On entry `path`
/// names the drive by its first character (either case), or is empty for the
/// current drive; on return it is that drive's current directory from the
/// root (`C:\` at the root, `C:\DOS\BIN` below it, no `\` at the end), or
/// empty when DOS knows no such drive.
void GetCurrentDirectory(Text& path);

/// Makes a drive the current drive. `drive` is read (either case). `ok` is
/// set to 1 when the current drive afterwards is the drive named, else 0:
/// only a text of the one letter can give 1 ("A" gives 1, "A:" selects drive
/// A but gives 0). An empty `drive` gives 0 without asking DOS; a drive DOS
/// refuses leaves the current drive as it was and gives 0.
void SelectDrive(const Text& drive, int16_t& ok);

/// Tells whether a drive can be made current: `ok` is set to 1 when
/// SelectDrive with `drive` gives 1, else 0. The current drive is put back
/// before it returns.
void CheckDriveValid(const Text& drive, int16_t& ok);

/// Appends to `letters` the letter of every drive from A to Z that can be made
/// current, in order ("ACZ"); what `letters` held stays in front. The current
/// drive is put back before it returns.
void ListValidDrives(Text& letters);

// ---- Directory search ------------------------------------------------------

/// The search attribute of every kind of entry: read-only, hidden, system,
/// volume label, directory and archive.
constexpr int16_t kSearchAll = 63;
/// The search attribute that adds directories to the plain files.
constexpr int16_t kSearchDirectories = 16;
/// The length of a search buffer: DOS's disk transfer area for a search.
constexpr size_t kFindBufferLength = 43;

/// Starts a directory search. `fileSpec` is read: a name with wild cards
/// (* and ?), with a drive and path if wanted (`C:\WORK\*.TXT`).
/// `searchAttribute` is read: the kinds of entry besides plain files that
/// the search takes (the attribute bits; kSearchAll for every kind).
/// `buffer` is replaced by a new search buffer of kFindBufferLength
/// characters that holds the search's state and, when `done` is 0, the first
/// entry found (DecodeDirEntry reads it). `done` is set to 0 when an entry
/// was found, 1 when none was (no match, or a path or drive that does not
/// exist). The disk transfer area of the program is the same afterwards.
void FindFirstEntry(const Text& fileSpec, Text& buffer, int16_t& done, const int16_t& searchAttribute);

/// Goes on with the search whose state is in `buffer`: when `done` comes
/// back 0, `buffer` holds the next entry found. `done` is 1 when there is no
/// further entry, and 2, with nothing done, when `buffer` is not
/// kFindBufferLength characters long. `fileSpec` is not used (the buffer
/// holds the pattern); `searchAttribute` is read as for FindFirstEntry. The
/// disk transfer area of the program is the same afterwards.
void FindNextEntry(const Text& fileSpec, Text& buffer, int16_t& done, const int16_t& searchAttribute);

/// Tells whether any entry matches `name` (wild cards allowed), whatever its
/// kind, hidden and system entries included: `result` is set to 1 when one
/// does, else 0. An empty name gives 0.
void CheckFileExists(const Text& name, int16_t& result);

/// Tells whether a plain file or a directory matches `name`: `result` is set
/// to 1 when one does, else 0. Hidden and system entries are not seen; an
/// empty name gives 0.
void CheckFileOrDirExists(const Text& name, int16_t& result);

// ---- Directory entry decoding ----------------------------------------------

/// One directory entry as DecodeDirEntry gives it.
struct DirEntry {
  Text name;  ///< 12 characters: the DOS name ("README.TXT"), blanks after it
  Text date;  ///< 10 characters, month-day-year: "12-25-1989", " 1-05-1990"
  Text time;  ///< 10 characters, 12-hour clock: " 1:05:58pm", "12:00:00am"
  int16_t attributes =
      0;  ///< the attribute byte, 0 to 255 (1 read-only, 2 hidden, 4 system, 8 label, 16 directory, 32 archive)
  int32_t size = 0;  ///< the size in bytes (0 for a directory)
};

/// Decodes the entry found in a search buffer (one for which FindFirstEntry
/// or FindNextEntry gave `done` 0): every field of `entry` is set from
/// `buffer`, which is only read. Nothing is checked: fields out of their
/// range are shown with their values, and the bytes of a buffer shorter than
/// kFindBufferLength read as 0. Needs no machine.
void DecodeDirEntry(const Text& buffer, DirEntry& entry);

// ---- Directory scan ----------------------------------------------------------

/// A table of directory entries as texts, filled by ScanDirectory and shown
/// by ShowDirectoryListing. Rows 0 to highestRow(), columns 0 (name, 12
/// characters), 1 (date, 10), 2 (time, 10), 3 (size: a blank and the digits,
/// "-" for a negative size) and 4 (the attribute text, six characters
/// "RHSVDA" with "_" for a bit that is clear: "____D_" for a directory). A
/// scan writes rows 1 to its count; row 0 is never used, and rows after the
/// count keep what they held.
class FileTable {
 public:
  /// The number of columns: 0 to 4.
  static constexpr int16_t kColumns = 5;
  /// A table of rows 0 to highestRow (at least 0), every cell empty.
  explicit FileTable(int16_t highestRow = 255);

  /// The cell of a row and a column; outside the table is an error stop
  /// (invalid argument).
  Text& cell(int16_t row, int16_t column);
  /// The cell of a row and a column, to read.
  const Text& cell(int16_t row, int16_t column) const;
  /// The table's last row.
  int16_t highestRow() const { return highestRow_; }

  /// Entries that passed the filter of the last scan but found no row.
  int32_t entriesLeftOut = 0;

 private:
  int16_t highestRow_;
  std::vector<Text> cells_;
};

/// Reads the entries that match a file specification into `table`, one row
/// each from row 1, in the order DOS finds them, keeping those whose
/// attributes pass `filter`. `fileSpec` is read, and written back when it
/// was empty: it then becomes the current directory with `\*.*` (`C:\*.*`,
/// `C:\WORK\*.*`). `filter` is read: each capital letter it holds admits a
/// kind of entry, N those with no attribute bit at all, R read-only, H
/// hidden, S system, V the volume label, D directories, A those with the
/// archive bit; other characters admit nothing ("DAN": directories, archived
/// files and plain ones). `count` is set to the number of rows written, 0
/// when nothing matched. Entries beyond the table's last row are not
/// written; the table's entriesLeftOut says how many there were.
void ScanDirectory(Text& fileSpec, FileTable& table, const Text& filter, int16_t& count);

// ---- Disk and system information -------------------------------------------

/// Tells the kind of medium in a drive. `drive` names the drive by its first
/// character; an empty one is set to the current drive ("C:"). `text` and
/// `mediaCode` are set from DOS's media byte: 0 "3.5 inch DS/HD, or Other.",
/// 1 "Fixed Disk Drive.", 2 "5.25 inch DS/HD, or 3.5 inch DS/DD.", 3 "5.25
/// inch SS/DD.", 4 "5.25 inch DS/DD.", 5 "5.25 inch SS/DD, 8 Sector.", 6
/// "5.25 inch DS/DD, 8 Sector.". For another media byte, or a drive that
/// does not exist, both keep the caller's values. Every host drive of the
/// virtual PC is a fixed disk.
void GetMediaType(Text& drive, Text& text, int16_t& mediaCode);

/// Sets `version` to the DOS version, major and minor number: "5.0".
void GetDosVersion(Text& version);

/// Reads a drive's cluster figures as DOS gives them. `drive` names the
/// drive by its first character; an empty one is set to the current drive.
/// Sets `totalClusters`, `sectorsPerCluster`, `bytesPerSector` and
/// `freeClusters` (16-bit values; a figure above 32767 reads negative).
/// For a drive that does not exist `sectorsPerCluster` is -1 and the others
/// mean nothing.
void GetDiskClusterInfo(Text& drive, int16_t& totalClusters, int16_t& sectorsPerCluster, int16_t& bytesPerSector,
                        int16_t& freeClusters);

/// Reads a drive's size in bytes: sets `totalBytes`, `freeBytes` and
/// `usedBytes` (total less free) from the cluster figures. `drive` as for
/// GetDiskClusterInfo. A drive that does not exist gives -1 for all three;
/// a figure of 2 GiB or more gives 2147483647.
void GetDiskSpace(Text& drive, int32_t& totalBytes, int32_t& freeBytes, int32_t& usedBytes);

/// Reads the equipment the BIOS reports: sets `printers` (0 to 3),
/// `serialPorts` (0 to 7), `gamePort` (1 when there is one, else 0),
/// `mathCoprocessor` (1 when there is one, else 0) and `disketteDrives`
/// (0 to 4).
void GetEquipment(int16_t& printers, int16_t& serialPorts, int16_t& gamePort, int16_t& mathCoprocessor,
                  int16_t& disketteDrives);

/// Reads bit 1 of a printer's status: `printer` is read (1 to 3 for LPT1 to
/// LPT3); `result` is set to 1 when the bit is clear, 0 when it is set.
void TestPrinterStatusBit1(const int16_t& printer, int16_t& result);

/// Tells whether a printer is ready: `printer` is read (1 to 3 for LPT1 to
/// LPT3); `result` is set to 1 when it is both not busy and selected, else 0.
/// A printer port that the virtual PC does not map to a host file is never
/// ready.
void CheckPrinterReady(const int16_t& printer, int16_t& result);

/// Sets `state` to DOS's verify switch: 1 when DOS checks its disk writes,
/// 0 when not.
void GetVerifyFlag(int16_t& state);

/// Reads the current video mode: sets `mode` (3 for 80 x 25 colour text),
/// `columns` (80) and the display `page` (0 to 255 each).
void GetVideoMode(int16_t& mode, int16_t& columns, int16_t& page);

// ---- Directory listing display ----------------------------------------------

/// Shows the rows of a FileTable as a directory listing in a pick list and
/// lets the user choose one with Enter (see PickFromList in scrnutil.h for
/// the keys, the box and the marks); built into SCRNUTIL's library, so a
/// program that calls it links lxorb::scrnutil.
///
/// `top`, `left`, `textColour`, `frameColour`, `background` and `boxStyle`
/// are read and given to the pick list. `format` is read: 1 names and sizes,
/// 2 with dates and times too, 3 with the attribute text too, any other
/// value names only; a directory shows "<DIR>" and the label "<VOL>" in place
/// of the size, a size of more than 7 digits shows in whole KiB or MiB
/// (" 12056K", ">2047M" for 2,147,483,647, the size a search gives for 2 GiB
/// or more), and the box's title names the columns. `height` is read and
/// cut, in the caller's variable too, to the number of rows listed. `table`
/// is read from row 1 up to the first row with an empty name (at most 255
/// rows). `choice` is set to the row chosen. `marks` is read ("Y", either
/// case, lets the space bar mark rows) and set to one "1" or "0" per row
/// listed. When row 1 has an empty name nothing is drawn and `height`,
/// `choice` and `marks` keep their values. The box stays on the screen.
void ShowDirectoryListing(const int16_t& top, const int16_t& left, const int16_t& textColour,
                          const int16_t& frameColour, const int16_t& background, const int16_t& boxStyle,
                          const int16_t& format, int16_t& height, const FileTable& table, int16_t& choice, Text& marks);

// ---- File and directory maintenance ------------------------------------------

/// Reads the attributes of a file or directory: `name` is read (no wild
/// cards); `attributes` is set to the six-character attribute text ("R" read-
/// only, "H" hidden, "S" system, "V" label, "D" directory, "A" archive, "_"
/// for each bit that is clear: "_____A"), or emptied when `ok` is 0. `ok` is
/// set to 1 when DOS found the entry, else 0.
void GetFileAttributes(const Text& name, Text& attributes, int16_t& ok);

/// Gives a file exactly the attributes named in `letters` (the capitals R,
/// H, S and A, in any order, anywhere in the text; every other character is
/// ignored), clearing the others. `name` is read. `ok` is set to 1 on
/// success, 0 when the entry is missing, is a directory or the volume label,
/// or DOS refuses the change. Hidden, system and archive are kept in the
/// host file's extended attributes; where the host file system has none,
/// setting them fails.
void SetFileAttributes(const Text& name, const Text& letters, int16_t& ok);

/// Creates a directory: `name` is read; `ok` is set to 1 on success, 0 when
/// DOS refuses (it exists, its parent does not, the name is empty).
void MakeDirectory(const Text& name, int16_t& ok);

/// Removes an empty directory: `name` is read; `ok` is set to 1 on success,
/// 0 when DOS refuses (not found, not empty, the current directory, an empty
/// name).
void RemoveDirectory(const Text& name, int16_t& ok);

/// Makes a directory the current directory of its drive (the current drive
/// stays): `name` is read; `ok` is set to 1 on success, 0 when DOS refuses.
void ChangeDirectory(const Text& name, int16_t& ok);

/// Deletes a file: `name` is read; `ok` is set to 1 on success, 0 when DOS
/// refuses (not found, read-only, a directory, an empty name).
void DeleteFile(const Text& name, int16_t& ok);

// ---- Memory, video mode, verify and print screen ------------------------------

/// Sets `kilobytes` to the size of conventional memory (640).
void GetMemorySize(int16_t& kilobytes);

/// Sets `mode` to the initial video mode of the BIOS equipment word: 1 for
/// 40 x 25 colour, 2 for 80 x 25 colour (the virtual PC's), 3 for 80 x 25
/// monochrome, 0 for an adapter with a BIOS of its own.
void GetInitialVideoMode(int16_t& mode);

/// Sets DOS's verify switch: `on` is read, 1 turns it on and any other value
/// off.
void SetVerify(const int16_t& on);

/// Has the BIOS print the text screen on the first printer (a printer port
/// mapped to a host file receives it; without one nothing is printed).
void PrintScreen();

}  // namespace lxorb
