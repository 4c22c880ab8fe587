// The DOS names of a host directory: plain names and aliases, their order,
// and how they hold while entries come and go.
#include "platform/dosfs/dos_name_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "platform/dosfs/dos_names.h"
#include "thread_count.h"

namespace {

using namespace pc;

std::map<std::string, std::string> namesOf(const DosNameTable& table) {
  std::map<std::string, std::string> out;
  for (const auto& entry : table.entries()) out[std::string(entry.hostName)] = entry.dosName;
  return out;
}

std::vector<std::string_view> views(const std::vector<std::string>& names) { return {names.begin(), names.end()}; }

TEST(DosNameTable, NamesDoNotDependOnTheOrderTheHostListsEntries) {
  std::vector<std::string> hosts = {"readme.txt",           "README.TXT",   "ReadMe.txt", "Long File Name.txt",
                                    "Long File Name 2.txt", "LONGFI~1.TXT", "notes"};
  DosNameTable first;
  first.update(views(hosts));
  std::map<std::string, std::string> expected = {{"README.TXT", "README.TXT"},
                                                 {"ReadMe.txt", "README~1.TXT"},
                                                 {"readme.txt", "README~2.TXT"},
                                                 {"LONGFI~1.TXT", "LONGFI~1.TXT"},
                                                 {"Long File Name 2.txt", "LONGFI~2.TXT"},
                                                 {"Long File Name.txt", "LONGFI~3.TXT"},
                                                 {"notes", "NOTES"}};
  EXPECT_EQ(namesOf(first), expected);
  std::reverse(hosts.begin(), hosts.end());
  DosNameTable second;
  second.update(views(hosts));
  EXPECT_EQ(namesOf(second), expected);
  // Listed by DOS name.
  std::vector<std::string> order;
  for (const auto& entry : first.entries()) order.emplace_back(entry.dosName);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(DosNameTable, AnAliasStaysBoundWhileEntriesComeAndGo) {
  DosNameTable table;
  table.update({"Long Name B.txt", "Long Name C.txt"});
  ASSERT_EQ(namesOf(table)["Long Name C.txt"], "LONGNA~2.TXT");
  // A name that sorts first appears, one goes: the others keep their aliases
  // and no alias is handed out twice.
  table.update({"Long Name A.txt", "Long Name C.txt"});
  EXPECT_EQ(namesOf(table)["Long Name C.txt"], "LONGNA~2.TXT");
  EXPECT_EQ(namesOf(table)["Long Name A.txt"], "LONGNA~3.TXT");
  EXPECT_EQ(*table.hostName("LONGNA~1.TXT"), "Long Name B.txt");  // still bound, now absent
  // The gone entry comes back under its old alias.
  table.update({"Long Name A.txt", "Long Name B.txt", "Long Name C.txt"});
  EXPECT_EQ(namesOf(table)["Long Name B.txt"], "LONGNA~1.TXT");
}

TEST(DosNameTable, APlainNameIsFreedWhenItsEntryGoes) {
  DosNameTable table;
  table.update({"report.txt"});
  EXPECT_EQ(*table.hostName("REPORT.TXT"), "report.txt");
  // Replaced on the host by another spelling: the name follows the new entry.
  table.update({"REPORT.TXT"});
  EXPECT_EQ(*table.hostName("REPORT.TXT"), "REPORT.TXT");
  EXPECT_EQ(namesOf(table)["REPORT.TXT"], "REPORT.TXT");

  // Of two spellings the one listed under an alias also answers to the plain
  // name once that is free, so the name never looks absent while a host entry
  // carries it.
  table.update({"REPORT.TXT", "Report.txt"});
  EXPECT_EQ(namesOf(table)["Report.txt"], "REPORT~1.TXT");
  table.update({"Report.txt"});
  EXPECT_EQ(namesOf(table)["Report.txt"], "REPORT~1.TXT");
  EXPECT_EQ(*table.hostName("REPORT.TXT"), "Report.txt");
}

TEST(DosNameTable, AGoneEntrysAliasGivesWayToAnEntryOfThatName) {
  DosNameTable table;
  table.update({"report 1.txt"});
  ASSERT_EQ(*table.dosName("report 1.txt"), "REPORT~1.TXT");
  // The aliased entry goes and one named as its alias appears: the name is
  // the new entry's own, so DOS never finds it absent nor lists it otherwise.
  table.update({"REPORT~1.TXT"});
  EXPECT_EQ(namesOf(table)["REPORT~1.TXT"], "REPORT~1.TXT");
  EXPECT_EQ(*table.hostName("REPORT~1.TXT"), "REPORT~1.TXT");
  table.update({"REPORT~1.TXT", "report 1.txt"});
  EXPECT_EQ(namesOf(table)["report 1.txt"], "REPORT~2.TXT");
}

TEST(DosNameTable, ANameListedTwiceIsNamedOnce) {
  DosNameTable table;
  table.update({"b b.txt", "A.TXT", "b b.txt", "a.txt", "A.TXT"});
  std::map<std::string, std::string> expected = {{"A.TXT", "A.TXT"}, {"a.txt", "A~1.TXT"}, {"b b.txt", "BB~1.TXT"}};
  EXPECT_EQ(namesOf(table), expected);
  table.add({"c c.txt", "c c.txt"});
  expected["c c.txt"] = "CC~1.TXT";
  EXPECT_EQ(namesOf(table), expected);
}

// Entries that go and come back, many times over: the table keeps its own
// copies of the names (the caller's are overwritten after each reading), and
// the copies of names it no longer needs are given back on the way, so the
// names must stay right through each time that happens.
TEST(DosNameTable, NamesStayRightAsTheirCopiesAreCompacted) {
  std::vector<std::string> aliased, plain;
  for (int i = 0; i < 2000; ++i) {
    aliased.push_back("Long file name " + std::to_string(i) + " with some words.txt");
    plain.push_back("P" + std::to_string(i) + ".TXT");
  }
  auto listing = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> out(a);
    out.insert(out.end(), b.begin(), b.end());
    return out;
  };
  auto reading = [](DosNameTable& table, std::vector<std::string> names) {
    table.update(views(names));
    for (std::string& name : names) std::fill(name.begin(), name.end(), 'x');
  };
  DosNameTable table;
  reading(table, listing(aliased, plain));
  const std::map<std::string, std::string> first = namesOf(table);
  ASSERT_EQ(first.size(), 4000u);
  for (int round = 0; round < 8; ++round) {
    reading(table, round % 2 ? plain : aliased);  // one half goes
    reading(table, listing(aliased, plain));      // and comes back
    ASSERT_EQ(namesOf(table), first) << "round " << round;
    for (const auto& [host, dos] : first) {
      ASSERT_EQ(table.hostName(dos), std::optional<std::string_view>(host)) << "round " << round;
      ASSERT_EQ(table.dosName(host), std::optional<std::string_view>(dos)) << "round " << round;
    }
  }
}

// A large directory is named in parts on several threads: the same names as
// on one thread, for long names sharing stems, case twins and plain names
// that look like aliases.
TEST(DosNameTable, ALargeDirectoryGetsTheSameNamesOnOneThreadAsOnMany) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 10000; ++i) {
    std::string number = std::to_string(i);
    for (const char* stem : {"Quarterly report ", "quarterly report ", "R", "r"})
      hosts.push_back(stem + number + (stem[0] == 'R' ? ".TXT" : ".txt"));
    if (i % 97 == 0) hosts.push_back("QUARTE~" + number + ".TXT");
  }
  std::shuffle(hosts.begin(), hosts.end(), std::mt19937(3));
  std::map<std::string, std::string> oneThread;
  {
    testing_support::ThreadCount threads(1);
    DosNameTable table;
    table.update(views(hosts));
    oneThread = namesOf(table);
  }
  ASSERT_EQ(oneThread.size(), std::set<std::string>(hosts.begin(), hosts.end()).size());
  testing_support::ThreadCount threads(8);
  DosNameTable table;
  table.update(views(hosts));
  EXPECT_EQ(namesOf(table), oneThread);
}

TEST(DosNameTable, ManyAliasesOfOneStem) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 120; ++i) hosts.push_back("data file " + std::to_string(1000 + i) + ".csv");
  DosNameTable table;
  table.update(views(hosts));
  auto names = namesOf(table);
  EXPECT_EQ(names["data file 1000.csv"], "DATAFI~1.CSV");
  EXPECT_EQ(names["data file 1008.csv"], "DATAFI~9.CSV");
  EXPECT_EQ(names["data file 1009.csv"], "DATAF~10.CSV");
  EXPECT_EQ(names["data file 1099.csv"], "DATA~100.CSV");
  std::set<std::string> distinct;
  for (const auto& [host, dos] : names) distinct.insert(dos);
  EXPECT_EQ(distinct.size(), hosts.size());
}

TEST(DosNameTable, FamiliesOfAliasesShareTheStemsOfMoreDigits) {
  // "data file" and "data fox" give DATAFI and DATAFO with one digit and
  // share DATAF with two; .csv and .txt alternate in byte order.
  std::vector<std::string> hosts;
  for (const char* stem : {"data file ", "data fox "})
    for (int i = 0; i < 20; ++i)
      for (const char* extension : {".csv", ".txt"}) hosts.push_back(stem + std::to_string(1000 + i) + extension);
  DosNameTable table;
  table.update(views(hosts));
  auto names = namesOf(table);
  for (const char* extension : {"csv", "txt"}) {
    std::string upper = extension == std::string("csv") ? "CSV" : "TXT";
    SCOPED_TRACE(extension);
    EXPECT_EQ(names[std::string("data file 1008.") + extension], "DATAFI~9." + upper);
    EXPECT_EQ(names[std::string("data file 1009.") + extension], "DATAF~10." + upper);
    EXPECT_EQ(names[std::string("data file 1019.") + extension], "DATAF~20." + upper);
    EXPECT_EQ(names[std::string("data fox 1000.") + extension], "DATAFO~1." + upper);
    EXPECT_EQ(names[std::string("data fox 1009.") + extension], "DATAF~21." + upper);
    EXPECT_EQ(names[std::string("data fox 1019.") + extension], "DATAF~31." + upper);
  }
  // More of the first family later take up where the shared stem stands.
  std::vector<std::string> more = hosts;
  more.push_back("data file 2000.csv");
  table.update(views(more));
  EXPECT_EQ(namesOf(table)["data file 2000.csv"], "DATAF~32.CSV");
}

// Directories as the host lists them one after another, and what DOS must
// see after each listing: host name -> DOS name of the entries listed, and
// DOS names that must lead to a host entry.
TEST(DosNameTable, NamesThroughASeriesOfListings) {
  struct Step {
    std::vector<std::string> listing;
    std::map<std::string, std::string> names;
    std::map<std::string, std::string> lookups;  // DOS name -> host name
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"a plain name freed goes to its other spelling",
       {{{"REPORT.TXT", "Report.txt"}, {{"REPORT.TXT", "REPORT.TXT"}, {"Report.txt", "REPORT~1.TXT"}}, {}},
        {{"Report.txt"}, {{"Report.txt", "REPORT~1.TXT"}}, {{"REPORT.TXT", "Report.txt"}}},
        {{"Report.txt", "REPORT.TXT"},
         {{"REPORT.TXT", "REPORT~2.TXT"}, {"Report.txt", "REPORT~1.TXT"}},
         {{"REPORT.TXT", "Report.txt"}}}}},
      {"of three spellings the first in byte order answers once the plain name is free",
       {{{"DATA.CSV", "data.csv", "Data.csv"},
         {{"DATA.CSV", "DATA.CSV"}, {"Data.csv", "DATA~1.CSV"}, {"data.csv", "DATA~2.CSV"}},
         {}},
        {{"data.csv", "Data.csv"},
         {{"Data.csv", "DATA~1.CSV"}, {"data.csv", "DATA~2.CSV"}},
         {{"DATA.CSV", "Data.csv"}}},
        {{"data.csv"}, {{"data.csv", "DATA~2.CSV"}}, {{"DATA.CSV", "data.csv"}}}}},
      {"a gone entry's alias gives way to an entry that has it as its own name",
       {{{"report 1.txt"}, {{"report 1.txt", "REPORT~1.TXT"}}, {}},
        {{"report 1.txt", "REPORT~1.TXT"}, {{"report 1.txt", "REPORT~1.TXT"}, {"REPORT~1.TXT", "REPORT~2.TXT"}}, {}},
        {{"REPORT~1.TXT"}, {{"REPORT~1.TXT", "REPORT~2.TXT"}}, {{"REPORT~1.TXT", "REPORT~1.TXT"}}},
        {{"REPORT~1.TXT", "report 1.txt"},
         {{"REPORT~1.TXT", "REPORT~2.TXT"}, {"report 1.txt", "REPORT~3.TXT"}},
         {{"REPORT~1.TXT", "REPORT~1.TXT"}}}}},
      {"an alias waits for its entry while others come and go",
       {{{"Long Name B.txt"}, {{"Long Name B.txt", "LONGNA~1.TXT"}}, {}},
        {{"Long Name A.txt"}, {{"Long Name A.txt", "LONGNA~2.TXT"}}, {{"LONGNA~1.TXT", "Long Name B.txt"}}},
        {{"Long Name C.txt", "Long Name B.txt"},
         {{"Long Name B.txt", "LONGNA~1.TXT"}, {"Long Name C.txt", "LONGNA~3.TXT"}},
         {}},
        {{"Long Name A.txt", "Long Name B.txt", "Long Name C.txt"},
         {{"Long Name A.txt", "LONGNA~2.TXT"},
          {"Long Name B.txt", "LONGNA~1.TXT"},
          {"Long Name C.txt", "LONGNA~3.TXT"}},
         {}}}},
  };
  for (const Case& c : cases) {
    DosNameTable table;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      table.update(views(step.listing));
      EXPECT_EQ(namesOf(table), step.names) << c.what << ", listing " << i + 1;
      for (const auto& [dos, host] : step.lookups) {
        std::optional<std::string_view> found = table.hostName(dos);
        EXPECT_TRUE(found && *found == host) << c.what << ", listing " << i + 1 << ": " << dos;
      }
    }
  }
}

// Many single entries appearing and going one at a time, as a watch reports
// them: each change is taken on its own, and the table must stay what a
// table that is given the whole listing each time has, in DOS order, with
// every entry keeping its name while it is there.
TEST(DosNameTable, EntriesAddedAndRemovedOneByOneKeepTheirNamesAndOrder) {
  std::vector<std::string> pool;
  for (const char* stem : {"report", "REPORT", "Report", "long file name", "Long File Name", "data file", "x"}) {
    for (const char* extension : {".txt", ".TXT", ".c", ""}) pool.push_back(std::string(stem) + extension);
  }
  for (int i = 1; i <= 12; ++i) pool.push_back("REPORT~" + std::to_string(i) + ".TXT");
  for (int i = 0; i < 15; ++i) pool.push_back("data file " + std::to_string(i) + ".csv");
  std::mt19937 random(15);
  DosNameTable incremental, whole;
  std::set<std::string, std::less<>> present;
  std::map<std::string, std::string> given;  // the names of the entries present, as first given
  for (int step = 0; step < 3000; ++step) {
    const std::string& host = pool[random() % pool.size()];
    if (present.erase(host)) {
      incremental.remove({host});
      given.erase(host);
    } else {
      present.insert(host);
      incremental.add({host});
    }
    whole.update(std::vector<std::string_view>(present.begin(), present.end()));
    ASSERT_EQ(namesOf(incremental), namesOf(whole)) << "step " << step << ", " << host;
    ASSERT_EQ(incremental.entries().size(), present.size());
    std::string previousDos, previousHost;
    for (const auto& entry : incremental.entries()) {
      ASSERT_TRUE(previousDos < entry.dosName || (previousDos == entry.dosName && previousHost < entry.hostName));
      previousDos = entry.dosName;
      previousHost = entry.hostName;
      ASSERT_TRUE(present.count(entry.hostName));
      ASSERT_TRUE(incremental.hostName(entry.dosName) && *incremental.hostName(entry.dosName) == entry.hostName);
      auto first = given.try_emplace(std::string(entry.hostName), entry.dosName).first;
      ASSERT_EQ(first->second, entry.dosName) << "step " << step << ": " << entry.hostName << " was renamed";
      // Its name in capitals leads to an entry that is there.
      if (auto plain = dos_names::plainName(entry.hostName)) {
        std::optional<std::string_view> holder = incremental.hostName(*plain);
        ASSERT_TRUE(holder && present.count(*holder)) << "step " << step << ": " << *plain;
      }
    }
  }
}

// What a directory read for the first time must get, worked out the plain
// way: in byte order of the host names, each keeps its name in capitals when
// that is a valid DOS name no other took first; the rest, in the same order,
// get the alias of the lowest number that no name holds.
std::map<std::string, std::string> namesByTheRules(std::vector<std::string> hosts) {
  std::sort(hosts.begin(), hosts.end());
  std::set<std::string> held;
  std::map<std::string, std::string> names;
  std::vector<std::string> needAlias;
  for (const std::string& host : hosts) {
    std::optional<std::string> plain = dos_names::plainName(host);
    if (plain && held.insert(*plain).second)
      names[host] = *plain;
    else
      needAlias.push_back(host);
  }
  std::map<std::string, unsigned> lowestFree;  // by the basis, the number to try first
  for (const std::string& host : needAlias) {
    const dos_names::AliasBasis basis = dos_names::aliasBasis(host);
    unsigned& number = lowestFree[std::string(basis.base()) + "." + std::string(basis.extension())];
    for (number = std::max(number, 1u);; ++number) {
      std::string alias = dos_names::aliasName(basis, number);
      if (held.insert(alias).second) {
        names[host] = alias;
        break;
      }
    }
  }
  return names;
}

// Many names of the kinds a real directory holds, on one thread and in parts
// on several: long names sharing stems, case twins of plain and long names,
// blanks, dots and bytes DOS does not allow, and plain names that look like
// aliases or take an alias's place.
TEST(DosNameTable, AFirstReadingGivesTheNamesTheRulesGive) {
  const std::vector<std::string> stems = {"Quarterly report ",
                                          "quarterly report ",
                                          "data file ",
                                          "Data File ",
                                          "caf\xc3\xa9 menu ",
                                          "a.b.c ",
                                          ".profile",
                                          "...",
                                          "x",
                                          "name  with blanks ",
                                          "R",
                                          "r",
                                          "QUARTE~",
                                          "DATAFI~"};
  const std::vector<std::string> extensions = {".txt", ".TXT", ".c", ".tar.gz", "", ".html", ".Md"};
  std::mt19937 random(17);
  std::set<std::string> distinct;
  while (distinct.size() < 70000) {
    const std::string& stem = stems[random() % stems.size()];
    distinct.insert(stem + std::to_string(random() % 30000) + extensions[random() % extensions.size()]);
  }
  std::vector<std::string> hosts(distinct.begin(), distinct.end());
  std::shuffle(hosts.begin(), hosts.end(), random);
  const std::map<std::string, std::string> expected = namesByTheRules(hosts);
  for (unsigned threads : {1u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    testing_support::ThreadCount count(threads);
    DosNameTable table;
    table.update(views(hosts));
    EXPECT_EQ(namesOf(table), expected);
    // Listed by DOS name, every name leading back to its entry.
    std::string previous;
    for (const auto& entry : table.entries()) {
      ASSERT_LT(previous, entry.dosName);
      previous = entry.dosName;
      ASSERT_EQ(table.hostName(entry.dosName), std::optional<std::string_view>(entry.hostName));
      ASSERT_EQ(std::string_view(entry.templateForm), dos_names::templateForm(entry.dosName));
    }
  }
}

}  // namespace
