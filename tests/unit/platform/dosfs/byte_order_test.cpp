// The byte order of many texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/dosfs/byte_order.h"
#include "thread_count.h"

namespace {

using namespace pc;

std::vector<std::string> inByteOrder(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (uint32_t position : byteOrder(std::vector<std::string_view>(texts.begin(), texts.end())))
    out.push_back(texts.at(position));
  return out;
}

TEST(ByteOrder, IsTheOrderOfStringCompares) {
  const std::string shared(40, 'p');  // longer than the bytes sorted at once
  std::vector<std::vector<std::string>> cases = {
      {},
      {"only"},
      {"b", "a", "ab", "a", "", "ba"},
      // Beginnings shared up to and past each sixteen-byte step, texts that
      // end exactly there, and texts that are another's beginning.
      {shared + "b", shared + "a", shared, shared.substr(0, 16), shared.substr(0, 16) + "a", shared.substr(0, 15),
       shared.substr(0, 32), shared.substr(0, 32) + "\x01", shared + "a", shared.substr(0, 17)},
      // Bytes above 127 sort after the others, as in a string compare.
      {"caf\xc3\xa9", "cafe", "caf\x7f", "caf\xff", "caf"},
  };
  std::mt19937 random(5);
  std::vector<std::string> many;
  for (int i = 0; i < 3000; ++i) {
    std::string text = shared.substr(0, random() % 41);
    for (unsigned length = random() % 4; length > 0; --length) text += static_cast<char>("ab\x01\xfe"[random() % 4]);
    many.push_back(text);
  }
  cases.push_back(many);
  for (const std::vector<std::string>& texts : cases) {
    std::vector<std::string> expected = texts;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(inByteOrder(texts), expected) << texts.size() << " texts";
  }
}

// A large set is sorted in parts on several threads: the same order on one
// thread and on many, parts that sampling makes uneven (a fifth of the texts
// the same) included.
TEST(ByteOrder, InPartsTheSameOrderAsOnOneThread) {
  const std::string shared(40, 'q');
  std::mt19937 random(7);
  std::vector<std::string> texts;
  for (int i = 0; i < 120000; ++i) {
    if (i % 5 == 0) {
      texts.push_back(shared + "same");
      continue;
    }
    std::string text = shared.substr(0, random() % 41);
    for (unsigned length = random() % 6; length > 0; --length) text += static_cast<char>("az\x01\xfe"[random() % 4]);
    texts.push_back(text);
  }
  std::vector<std::string> expected = texts;
  std::sort(expected.begin(), expected.end());
  for (unsigned threads : {1u, 2u, 3u, 8u}) {
    testing_support::ThreadCount count(threads);
    EXPECT_EQ(inByteOrder(texts), expected) << threads << " threads";
  }
}

}  // namespace
