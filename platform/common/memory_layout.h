#pragma once
// The memory map of the virtual PC: where the BIOS data, the DOS tables, the
// program and the text video memory live in the 1 MiB address space.
#include <cstdint>

namespace pc {

// Where things live in the address space.
namespace layout {
constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kEquipmentWord = 0x0010;             // 0040:0010
constexpr uint16_t kMemorySizeWord = 0x0013;            // 0040:0013, kilobytes
constexpr uint16_t kVideoModeByte = 0x0049;             // 0040:0049
constexpr uint16_t kColumnsWord = 0x004A;               // 0040:004A
constexpr uint16_t kActivePageByte = 0x0062;            // 0040:0062
constexpr uint16_t kCrtBasePortWord = 0x0063;           // 0040:0063
constexpr uint16_t kTickCounterDword = 0x006C;          // 0040:006C
constexpr uint16_t kMidnightFlagByte = 0x0070;          // 0040:0070
constexpr uint16_t kPrintScreenStatusSegment = 0x0050;  // 0050:0000: 0 done, FFh failed
constexpr uint16_t kDosTablesSegment = 0x0070;          // media descriptor byte per drive (A: at offset 0)
constexpr uint16_t kEnvironmentSegment = 0x0080;        // the program's DOS environment, 2 KiB
constexpr uint16_t kEnvironmentSize = 0x0800;
constexpr uint16_t kPspSegment = 0x0100;  // program segment prefix; command tail at offset 80h
constexpr uint16_t kDefaultDtaOffset = 0x0080;
constexpr uint16_t kDataSegment = 0x0110;  // the program's data segment, 64 KiB
constexpr uint16_t kMonoTextSegment = 0xB000;
constexpr uint16_t kColourTextSegment = 0xB800;
}  // namespace layout

}  // namespace pc
