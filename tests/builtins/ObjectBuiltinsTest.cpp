// The object-making constructors, FreeObject and the collection built-ins on the
// machine's object list: one record per object made, FreeObject removing exactly its
// own, maps held by an iterator refusing to go, freed objects refused through every copy,
// and a machine's teardown closing what scripts left open.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../common/TempFolder.h"
#include "EngineCallSupport.h"
#include "engine/VMByteArray.h"
#include "engine/VMHashTable.h"
#include "engine/VMObjectList.h"
#include "runtime/archive/VMZipper.h"
#include "runtime/db/sqlite3/VMSqlite3xDatabase.h"

namespace {

using namespace e2e;

// The output of a shell command (standard error included) and its exit status.
struct CommandResult {
  std::string output;
  // Stays -1 when the command could not be started, so a check for 0 fails in that case too.
  int status = -1;
};

// Reads until the pipe is at its end before closing it, so the child can write more than one
// buffer's worth without being cut off.
CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  // pclose gives the wait status, not the bare exit code; 0 still means that the command ended
  // normally with exit code 0.
  result.status = pclose(pipe);
  return result;
}

class ObjectBuiltins : public BuiltinTest {
 protected:
  VMObjectList& List() { return m_oMachine.GetObjectList(); }
  // Reads the pointer member without looking at v_type, so the cell must already be known to hold
  // an object.
  static VMNativeObject* ObjectOf(const VMValueCell& cell) { return cell.v.pNative; }
};

TEST_F(ObjectBuiltins, EachConstructorRecordsOneObjectOfItsType) {
  struct Case {
    const char* name;
    int32_t type;
  };
  // Each built-in is called without arguments, and its type code is expected in three places: the
  // cell's tag, the object itself and the record in the list.
  const std::vector<Case> cases = {
      {"Vector", DT_USERVECTOR},         {"Queue", DT_QUEUE},
      {"Stack", DT_STACK},               {"Map", DT_HASHTABLE},
      {"ByteArray", DT_BYTEARRAY},       {"Table", DT_PAGE_TABLE},
      {"Database", DT_DB_CONNECTION},    {"Calculator", DT_CALCULATOR},
      {"SqlLite2Database", DT_SQLITE2_DB}, {"UnZipper", DT_UNZIPPER},
      {"ZipMaker", DT_ZIPMAKER},         {"FileBuilder", DT_FILE_BUILDER},
      {"DelimitedFile", DT_DELIMITED_FILE}, {"ExcelExporter", DT_EXCEL_EXPORTER},
      {"SqlLite3Database", DT_SQLITE3_DB},
  };
  std::vector<VMValueCell> made;  // held, so that no object leaves the list by itself
  for (const Case& c : cases) {
    // Taken anew for each constructor, because the objects made earlier in the loop are still
    // recorded.
    size_t before = List().GetCount();
    VMValueCell r = Call(c.name, {});
    ASSERT_EQ(r.v_type, c.type) << c.name;
    ASSERT_NE(ObjectOf(r), nullptr) << c.name;
    EXPECT_EQ(ObjectOf(r)->GetTypeCode(), c.type) << c.name;
    EXPECT_EQ(List().GetCount(), before + 1) << c.name;
    // The total alone could grow through a record of the wrong type or pointer; CountOf ties the
    // new record to exactly this object.
    EXPECT_EQ(List().CountOf(c.type, ObjectOf(r)), 1u) << c.name;
    made.push_back(r);
  }
  // Page records nothing without page-creation parameters.
  size_t before = List().GetCount();
  std::unique_ptr<VMException> e;
  Call("Page", {}, &e);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Str(e->GetDescription()), "HandlerNewPage Did Not Find Page Creation Parameters.");
  EXPECT_EQ(e->GetLine(), 4034);
  EXPECT_EQ(e->GetKind(), VMException::KIND_INFO);
  // The failed constructor must not leave a record behind for an object that was never handed out.
  EXPECT_EQ(List().GetCount(), before);
}

TEST_F(ObjectBuiltins, ByteArrayTakesSizeAndGrowBy) {
  struct Case {
    std::vector<VMValueCell> args;
    int size;
    int growBy;
  };
  // With one argument it is the size; with two, the first is the grow-by and the second the size,
  // so (8, 32) gives size 32 growing by 8. Three arguments fall back to the defaults 256 and -1,
  // and a negative size becomes 0.
  const std::vector<Case> cases = {
      {{}, 256, -1},
      {{Int(16)}, 16, -1},
      {{Int(8), Int(32)}, 32, 8},
      {{Int(1), Int(2), Int(3)}, 256, -1},
      {{Int(-5)}, 0, -1},
  };
  for (const Case& c : cases) {
    VMValueCell r;
    // The arguments are given to Call as a braced list, whose length is fixed where it is written,
    // so each count needs a call of its own.
    switch (c.args.size()) {
      case 0: r = Call("ByteArray", {}); break;
      case 1: r = Call("ByteArray", {c.args[0]}); break;
      case 2: r = Call("ByteArray", {c.args[0], c.args[1]}); break;
      default: r = Call("ByteArray", {c.args[0], c.args[1], c.args[2]}); break;
    }
    auto* array = dynamic_cast<VMByteArray*>(ObjectOf(r));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->GetSize(), c.size) << c.args.size() << " arguments";
    EXPECT_EQ(array->GetGrowBy(), c.growBy) << c.args.size() << " arguments";
    // The size asked for is room only: a new array holds no bytes, whatever its size.
    EXPECT_EQ(array->GetLength(), 0);
  }
  StderrCapture capture;
  std::unique_ptr<VMException> e;
  // Text that looks like a number is not converted; it is refused as a bad argument.
  Call("ByteArray", {Text("16")}, &e);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Str(e->GetDescription()), "Function: ByteArray Bad Arguments.");
}

// Two maps and a vector are alive together, so that removal by type alone, or of the wrong record,
// would show.
TEST_F(ObjectBuiltins, FreeObjectRemovesExactlyItsOwnRecordAndClosesTheObject) {
  VMValueCell first = Call("Map", {});
  VMValueCell second = Call("Map", {});
  VMValueCell vector = Call("Vector", {});
  // Gives the map an entry, so that the element count of 0 after the free proves that closing
  // emptied it.
  Call("MapAddKey", {first, Text("k"), Int(1)});
  size_t before = List().GetCount();

  Call("FreeObject", {first});
  EXPECT_EQ(List().GetCount(), before - 1);
  // The pointer can still be used as a key here, because the cell "first" keeps the closed object
  // in memory.
  EXPECT_EQ(List().CountOf(DT_HASHTABLE, ObjectOf(first)), 0u);
  EXPECT_EQ(List().CountOf(DT_HASHTABLE, ObjectOf(second)), 1u);
  EXPECT_EQ(List().CountOf(DT_USERVECTOR, ObjectOf(vector)), 1u);
  EXPECT_TRUE(ObjectOf(first)->IsClosed());
  EXPECT_FALSE(ObjectOf(second)->IsClosed());
  // The copy this test holds keeps the memory: the closed map is empty.
  EXPECT_EQ(ObjectOf(first)->GetElementCount(), 0);

  // A second FreeObject, and FreeObject of plain values, change nothing.
  Call("FreeObject", {first});
  Call("FreeObject", {Int(22)});
  Call("FreeObject", {Text("x")});
  // Still one less than before: the repeated free did not take the second map's record in place of
  // the first.
  EXPECT_EQ(List().GetCount(), before - 1);
}

TEST_F(ObjectBuiltins, AMapHeldByAnIteratorIsNeitherFreedNorCleared) {
  VMValueCell map = Call("Map", {});
  Call("MapAddKey", {map, Text("k"), Int(1)});
  // A plain pointer without a reference of its own; the cell "map" keeps the table alive to the
  // end of the test.
  auto* table = dynamic_cast<VMHashTable*>(ObjectOf(map));
  ASSERT_NE(table, nullptr);
  size_t before = List().GetCount();
  {
    // The map is held for as long as this iterator lives, so the block around it sets how long the
    // refusals last.
    VMHashTableIterator iterator(table);
    // VectorClear is tried on the map as well, since the clear built-ins are shared between
    // collections and must not be a way round the hold.
    for (const char* name : {"FreeObject", "MapClear", "VectorClear"}) {
      std::unique_ptr<VMException> e;
      Call(name, {map}, &e);
      ASSERT_NE(e, nullptr) << name;
      EXPECT_EQ(e->GetErrorCode(), 10) << name;
      // A refusal must come before anything is changed: the record, the open state and the one
      // entry are all checked after each call.
      EXPECT_EQ(List().GetCount(), before) << name;
      EXPECT_EQ(List().CountOf(DT_HASHTABLE, table), 1u) << name;
      EXPECT_FALSE(table->IsClosed()) << name;
      EXPECT_EQ(table->GetCount(), 1) << name;
    }
  }
  // The same call succeeds once the iterator has gone out of scope, so the refusal left no lasting
  // mark on the map.
  Call("FreeObject", {map});
  EXPECT_TRUE(table->IsClosed());
  EXPECT_EQ(List().CountOf(DT_HASHTABLE, table), 0u);
}

TEST_F(ObjectBuiltins, AFreedObjectIsRefusedThroughEveryCopy) {
  VMValueCell map = Call("Map", {});
  Call("MapAddKey", {map, Text("k"), Text("value")});
  VMValueCell vector = Call("Vector", {});
  // Puts a second copy of the map's cell in the vector, to be fetched only after the map has been
  // freed.
  Call("VectorAddItem", {vector, map});
  Call("FreeObject", {map});
  VMValueCell held = Call("VectorGetAtIndex", {vector, Int(0)});
  // The copy keeps its type tag after the free. The refusals below must therefore come from the
  // state of the shared object, not from the cell.
  ASSERT_EQ(held.v_type, DT_HASHTABLE);

  struct Case {
    const char* name;
    std::vector<VMValueCell> args;
  };
  VMValueCell stack = Call("Stack", {});
  VMValueCell bytes = Call("ByteArray", {});
  VMValueCell tokens = Call("Tokenizer", {Text("a b"), Text(" ")});
  Call("FreeObject", {stack});
  Call("FreeObject", {bytes});
  Call("FreeObject", {tokens});
  // Covers reads, writes and the shared clear. The argument counts run from 1 to 3, which is what
  // the switch below tells apart; its default branch reads three arguments, so a shorter or longer
  // row would need a branch of its own.
  const std::vector<Case> cases = {
      {"MapFindByKey", {held, Text("k")}},  {"MapAddKey", {held, Text("k"), Int(1)}},
      {"MapHasKey", {held, Text("k")}},     {"MapRemoveKey", {held, Text("k")}},
      {"SizeOf", {held}},                   {"VectorClear", {held}},
      {"StackPush", {stack, Int(1)}},       {"StackPop", {stack}},
      {"ByteArrayAppend", {bytes, Byte(1)}}, {"ByteArrayGetAtIndex", {bytes, Int(0)}},
      {"GetNextToken", {tokens}},           {"HasMoreTokens", {tokens}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<VMException> e;
    switch (c.args.size()) {
      case 1: Call(c.name, {c.args[0]}, &e); break;
      case 2: Call(c.name, {c.args[0], c.args[1]}, &e); break;
      default: Call(c.name, {c.args[0], c.args[1], c.args[2]}, &e); break;
    }
    ASSERT_NE(e, nullptr) << c.name;
    // The message carries the name the script called, so it is built from the case's own name.
    EXPECT_EQ(Str(e->GetDescription()), std::string("Function: ") + c.name + " Used A Freed Object.");
  }
  // Another object's freed copy is no collection: SizeOf 1, the clear answers 0.
  VMValueCell calculator = Call("Calculator", {});
  Call("FreeObject", {calculator});
  // A freed calculator is treated like a plain value here, so these two calls give an answer where
  // a freed map raises an exception.
  EXPECT_EQ(CallInt("SizeOf", {calculator}), 1);
  EXPECT_EQ(Call("QueueClear", {calculator}).v.bValue, 0);
  // A byte array given as a value is refused when freed too.
  VMValueCell target = Call("ByteArray", {});
  std::unique_ptr<VMException> e;
  // The target is open and only the second argument is freed, so checking the first argument alone
  // would let this through.
  Call("ByteArrayAppend", {target, bytes}, &e);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Str(e->GetDescription()), "Function: ByteArrayAppend Used A Freed Object.");
}

TEST_F(ObjectBuiltins, TheSharedClearNamesItselfVectorClear) {
  StderrCapture capture;
  for (const char* name : {"MapClear", "StackClear", "QueueClear", "ByteArrayClear", "VectorClear"}) {
    std::unique_ptr<VMException> e;
    Call("StringLength", {Text("x")});  // the previous built-in's name is not reused
    // Called without arguments, so the count check fails before there is an object to look at, and
    // all five names must give the same message.
    Call(name, {}, &e);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(Str(e->GetDescription()), "Function: VectorClear Invalid Parameter Count.") << name;
  }
}

// What the machine's teardown does with objects a script left open: the zip maker
// writes its central directory, the SQLite database closes its file cleanly.
TEST(ObjectTeardown, ClosesOpenArchivesAndDatabasesStillRecorded) {
  hxtest::TempFolder folder("hx_teardown_");
  std::string archive = folder.File("left.zip");
  std::string database = folder.File("left.db");
  std::string content = folder.File("content.txt");
  {
    FILE* f = fopen(content.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("kept in the archive\n", f);
    fclose(f);
  }
  // A second machine is about to be made, so the current one is remembered and put back after the
  // teardown for whatever runs next.
  VMVirtualMachine* previous = VMVirtualMachine::GetCurrentMachine();
  auto machine = std::make_unique<VMVirtualOpSys>();
  ASSERT_EQ(machine->InitRuntime(64, 0), 1);
  // Made directly, without a script call, so the test owns a reference and must add the record to
  // the object list itself.
  auto* zipper = new VMZipper;
  ASSERT_TRUE(zipper->Open(archive.c_str()));
  ASSERT_TRUE(zipper->AddFile(content.c_str(), true));
  auto* db = new VMSqlite3xDatabase;
  db->Open(database.c_str());
  // Two rows with the values 1 and 2, whose sum of 3 is read back from the file at the end.
  db->ExecDML("create table t(x); insert into t values (1); insert into t values (2);");
  machine->GetObjectList().Append(DT_ZIPMAKER, zipper);
  machine->GetObjectList().Append(DT_SQLITE3_DB, db);
  // The records hold no reference: the objects stay alive through the teardown by the
  // references this test made them with, as a script value would hold them.
  machine.reset();
  VMVirtualMachine::SetCurrentMachine(previous);
  // Closing the object and closing its file are two separate states, and the teardown must have
  // reached both. They are read before Release, which may destroy the objects.
  EXPECT_TRUE(zipper->IsClosed());
  EXPECT_FALSE(zipper->IsOpen());
  EXPECT_TRUE(db->IsClosed());
  EXPECT_FALSE(db->IsOpen());
  zipper->Release();
  db->Release();

  // The -t option tests the archive without extracting it. A zip file is read through its central
  // directory, so one left unfinished would fail here.
  CommandResult unzip = RunCommand("unzip -t '" + archive + "'");
  EXPECT_EQ(unzip.status, 0) << unzip.output;
  EXPECT_NE(unzip.output.find("content.txt"), std::string::npos) << unzip.output;
  // An outside program reads the file, so the result does not depend on the engine's own database
  // code. The two statements print one line each: the sum, then the integrity check.
  CommandResult sqlite = RunCommand("sqlite3 -batch '" + database + "' 'select sum(x) from t; pragma integrity_check;'");
  EXPECT_EQ(sqlite.status, 0) << sqlite.output;
  EXPECT_EQ(sqlite.output, "3\nok\n");
}

}  // namespace
