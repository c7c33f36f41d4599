// Queue, stack and vector: order, ownership of their elements, the vector's index rules,
// copies, closing, and the allocation failure they report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AllocationFailure.h"
#include "InterpreterTestSupport.h"
#include "ValueTestSupport.h"

namespace {

class SequenceTest : public MachineTest {
 protected:
  VMValueCell Int(int32_t v) {
    VMValueCell c;
    c.MakeInteger(v);
    return c;
  }
  static std::vector<int32_t> Values(const VMVector& v) {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < v.GetCount(); ++i) out.push_back(v.ElementAt(i)->v.iValue);
    return out;
  }
};

TEST_F(SequenceTest, QueueIsFirstInFirstOutAndStackLastInFirstOut) {
  VMQueue q;
  VMStack s;
  for (int32_t v : {1, 2, 3}) {
    EXPECT_EQ(q.EnQueue(Int(v)), v);
    EXPECT_EQ(s.Push(Int(v)), v);
  }
  VMValueCell out;
  EXPECT_TRUE(s.Peek(out));
  EXPECT_EQ(out.v.iValue, 3);
  EXPECT_TRUE(s.Peek(out));
  EXPECT_EQ(out.v.iValue, 3);
  EXPECT_EQ(s.GetCount(), 3);
  std::vector<int32_t> fromQueue, fromStack;
  while (q.DeQueue(out)) fromQueue.push_back(out.v.iValue);
  while (s.Pop(out)) fromStack.push_back(out.v.iValue);
  EXPECT_EQ(fromQueue, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(fromStack, (std::vector<int32_t>{3, 2, 1}));
  // Empty: false, and out keeps its value.
  EXPECT_FALSE(q.DeQueue(out));
  EXPECT_FALSE(s.Pop(out));
  EXPECT_FALSE(s.Peek(out));
  EXPECT_EQ(out.v.iValue, 1);
  // The emptied queue takes new elements again.
  EXPECT_EQ(q.EnQueue(Int(9)), 1);
  ASSERT_NE(q.GetAt(0), nullptr);
  EXPECT_EQ(q.GetAt(0)->v.iValue, 9);
  EXPECT_TRUE(q.DeQueue(out));
  EXPECT_EQ(out.v.iValue, 9);
  EXPECT_EQ(q.GetCount(), 0);
}

TEST_F(SequenceTest, ElementsOwnTheirTextAndShareObjects) {
  VMValueCell text = Text("abc");
  auto* inner = new VMVector;
  VMValueCell object;
  object.AdoptObject(DT_USERVECTOR, inner);

  VMQueue q;
  q.EnQueue(text);
  q.EnQueue(object);
  EXPECT_EQ(inner->GetRefCount(), 2);
  // The element's text is a copy: changing the original leaves it.
  const VMValueCell* element = q.GetAt(0);
  EXPECT_NE(element->v.pString, text.v.pString);
  text.v.pString->m_pszText[0] = 'X';
  EXPECT_STREQ(element->GetStringText(), "abc");

  // A copy of the queue has texts of its own again.
  VMQueue copy(q);
  EXPECT_EQ(copy.GetCount(), 2);
  copy.GetAt(0)->v.pString->m_pszText[0] = 'Y';
  EXPECT_STREQ(q.GetAt(0)->GetStringText(), "abc");
  EXPECT_EQ(inner->GetRefCount(), 3);

  // What DeQueue gives out stays alive after the element is gone.
  VMValueCell out;
  ASSERT_TRUE(q.DeQueue(out));
  ASSERT_TRUE(q.DeQueue(out));
  EXPECT_EQ(out.v.pNative, inner);
  EXPECT_EQ(inner->GetRefCount(), 3);  // the object cell, the copy's element, out
  copy.RemoveAll();
  EXPECT_EQ(inner->GetRefCount(), 2);
}

TEST_F(SequenceTest, AssignmentBetweenCollectionCellsRefillsTheTarget) {
  const struct {
    int32_t type;
    VMNativeObject* (*make)();
  } kinds[] = {
      {DT_QUEUE, [] { return static_cast<VMNativeObject*>(new VMQueue); }},
      {DT_STACK, [] { return static_cast<VMNativeObject*>(new VMStack); }},
      {DT_USERVECTOR, [] { return static_cast<VMNativeObject*>(new VMVector); }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(TypeName(kind.type));
    VMValueCell source, target;
    source.AdoptObject(kind.type, kind.make());
    target.AdoptObject(kind.type, kind.make());
    VMNativeObject* targetObject = target.v.pNative;
    VMValueCell element = Text("one");
    if (auto* q = dynamic_cast<VMQueue*>(source.v.pNative)) q->EnQueue(element), q->EnQueue(Int(2));
    if (auto* s = dynamic_cast<VMStack*>(source.v.pNative)) s->Push(element), s->Push(Int(2));
    if (auto* v = dynamic_cast<VMVector*>(source.v.pNative)) v->AddItem(element), v->AddItem(Int(2));
    AssignValue(target, source);
    // The target keeps its own collection, now holding copies.
    EXPECT_EQ(target.v.pNative, targetObject);
    EXPECT_EQ(target.v.pNative->GetElementCount(), 2);
    EXPECT_EQ(source.v.pNative->GetElementCount(), 2);
    // Assigning a collection to itself through another cell keeps its elements.
    VMValueCell alias(target);
    AssignValue(target, alias);
    EXPECT_EQ(target.v.pNative->GetElementCount(), 2);
  }
  VMStack s;
  s.Push(Int(1));
  s.Push(Int(2));
  VMStack t(s);
  VMValueCell out;
  t.Pop(out);
  EXPECT_EQ(out.v.iValue, 2);  // the top stays the top in a copy
}

TEST_F(SequenceTest, VectorSetAtIndexInsertsOrAppends) {
  const struct {
    std::vector<int32_t> before;
    uint32_t index;
    int expectedResult;
    std::vector<int32_t> after;
  } cases[] = {
      {{}, 0, 1, {9}},                  // index 0 on an empty vector
      {{1}, 0, 2, {9, 1}},              // in front of the head
      {{1, 2, 3}, 1, 4, {1, 9, 2, 3}},  // the former 1 and 2 move up
      {{1, 2, 3}, 3, 4, {1, 2, 3, 9}},  // at the count: appended
      {{1, 2, 3}, 7, 4, {1, 2, 3, 9}},  // past the count: appended
      {{1}, 1, 2, {1, 9}},              // one element, index 1: appended, not dropped
      {{1, 2}, 0xFFFFFFFFu, 3, {1, 2, 9}},  // a negative script index is a large one
  };
  for (const auto& c : cases) {
    VMVector v;
    for (int32_t x : c.before) v.AddItem(Int(x));
    EXPECT_EQ(v.SetAtIndex(c.index, Int(9)), c.expectedResult) << "index " << c.index;
    EXPECT_EQ(Values(v), c.after) << "index " << c.index;
  }
  // The one-element vector made by index 0 is also its tail: the next AddItem is index 1.
  VMVector v;
  v.SetAtIndex(0, Int(5));
  v.AddItem(Int(6));
  EXPECT_EQ(Values(v), (std::vector<int32_t>{5, 6}));
}

TEST_F(SequenceTest, VectorGetAndDelete) {
  VMVector v;
  for (int32_t x : {10, 20, 30, 40}) v.AddItem(Int(x));
  VMValueCell out;
  EXPECT_TRUE(v.GetAtIndex(3, out));
  EXPECT_EQ(out.v.iValue, 40);
  EXPECT_FALSE(v.GetAtIndex(4, out));  // the count is no index
  EXPECT_FALSE(v.GetAtIndex(0xFFFFFFFFu, out));
  EXPECT_EQ(out.v.iValue, 40);

  EXPECT_TRUE(v.DelAtIndex(1));
  EXPECT_EQ(Values(v), (std::vector<int32_t>{10, 30, 40}));
  EXPECT_TRUE(v.DelAtIndex(2));  // the last: the one before it is the tail now
  v.AddItem(Int(50));
  EXPECT_EQ(Values(v), (std::vector<int32_t>{10, 30, 50}));
  EXPECT_FALSE(v.DelAtIndex(3));
  EXPECT_FALSE(v.DelAtIndex(0xFFFFFFFFu));
  EXPECT_TRUE(v.DelAtIndex(0));
  EXPECT_EQ(Values(v), (std::vector<int32_t>{30, 50}));
  VMVector empty;
  EXPECT_FALSE(empty.DelAtIndex(0));

  // GetAtIndex shares the element's text; it is no copy of its own.
  VMVector texts;
  texts.AddItem(Text("shared"));
  ASSERT_TRUE(texts.GetAtIndex(0, out));
  EXPECT_EQ(out.v.pString, texts.ElementAt(0)->v.pString);
}

// Prepends use a gap in front of the elements: mixed with inserts, appends, deletes at
// both ends, copies and clears, the vector still reads like a plain sequence.
TEST_F(SequenceTest, PrependsMixedWithEveryOtherChangeKeepTheOrder) {
  VMVector v;
  std::vector<int32_t> model;
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFF;
  };
  for (int step = 0; step < 20000; ++step) {
    int32_t value = step;
    uint32_t count = static_cast<uint32_t>(model.size());
    switch (next() % 8) {
      case 0: case 1: case 2:
        v.SetAtIndex(0, Int(value));
        model.insert(model.begin(), value);
        break;
      case 3:
        v.AddItem(Int(value));
        model.push_back(value);
        break;
      case 4: {
        uint32_t at = count ? next() % count : 0;
        v.SetAtIndex(at, Int(value));
        if (at < count) model.insert(model.begin() + at, value); else model.push_back(value);
        break;
      }
      case 5: case 6:
        if (count) {
          uint32_t at = next() % 3 == 0 ? next() % count : 0;
          EXPECT_TRUE(v.DelAtIndex(at));
          model.erase(model.begin() + at);
        }
        break;
      default:
        if (next() % 50 == 0) {
          VMVector copy;
          copy = v;
          EXPECT_EQ(Values(copy), model);
          if (next() % 2) {
            v.RemoveAll();
            model.clear();
          }
        }
        break;
    }
    ASSERT_EQ(v.GetCount(), model.size()) << "step " << step;
    if (!model.empty()) {
      EXPECT_EQ(v.ElementAt(0)->v.iValue, model.front());
      EXPECT_EQ(v.ElementAt(v.GetCount() - 1)->v.iValue, model.back());
    }
  }
  EXPECT_EQ(Values(v), model);
  EXPECT_EQ(v.ElementAt(v.GetCount()), nullptr);
}

TEST_F(SequenceTest, ClosedCollectionsAreEmptyAndRefuseElements) {
  auto* inner = new VMQueue;
  VMValueCell object;
  object.AdoptObject(DT_QUEUE, inner);
  VMVector v;
  VMStack s;
  VMQueue q;
  v.AddItem(object);
  s.Push(object);
  q.EnQueue(object);
  EXPECT_EQ(inner->GetRefCount(), 4);
  v.Close();
  s.Close();
  q.Close();
  EXPECT_EQ(inner->GetRefCount(), 1);
  EXPECT_EQ(v.AddItem(Int(1)), 0);
  EXPECT_EQ(v.SetAtIndex(0, Int(1)), 0);
  EXPECT_EQ(s.Push(Int(1)), 0);
  EXPECT_EQ(q.EnQueue(Int(1)), 0);
  EXPECT_EQ(v.GetCount() + static_cast<uint32_t>(s.GetCount() + q.GetCount()), 0u);
}

TEST_F(SequenceTest, AllocationFailureRaisesTheFatalError) {
  const struct {
    const char* what;
    std::function<void()> operation;
    const char* location;
    int line;
  } cases[] = {
      {"EnQueue", [this] { VMQueue q; FailingAllocations fail(0); q.EnQueue(Int(1)); }, "VMQueue", 254},
      {"Push", [this] { VMStack s; FailingAllocations fail(0); s.Push(Int(1)); }, "VMStack", 251},
      {"AddItem", [this] { VMVector v; FailingAllocations fail(0); v.AddItem(Int(1)); }, "VMVector", 252},
      {"SetAtIndex", [this] { VMVector v; v.AddItem(Int(1)); FailingAllocations fail(0); v.SetAtIndex(0, Int(2)); },
       "VMVector", 252},
      {"queue copy", [this] { VMQueue q; q.EnQueue(Int(1)); FailingAllocations fail(0); VMQueue c(q); }, "VMQueue", 87},
      {"stack copy", [this] { VMStack s; s.Push(Int(1)); FailingAllocations fail(0); VMStack c(s); }, "VMStack", 86},
      {"vector copy", [this] { VMVector v; v.AddItem(Int(1)); FailingAllocations fail(0); VMVector c(v); }, "VMVector", 87},
  };
  for (const auto& c : cases) {
    std::unique_ptr<VMException> e = CatchException(c.operation);
    ASSERT_NE(e, nullptr) << c.what;
    EXPECT_EQ(DescriptionOf(*e), "Can Not Allocate Memory.") << c.what;
    EXPECT_EQ(e->GetKind(), VMException::KIND_FATAL);
    EXPECT_EQ(LocationOf(*e), c.location) << c.what;
    EXPECT_EQ(e->GetLine(), c.line) << c.what;
  }
  // The collection is left as it was before the failed operation.
  VMVector v;
  v.AddItem(Int(1));
  v.AddItem(Int(2));
  std::unique_ptr<VMException> e = CatchException([&] {
    FailingAllocations fail(0);
    for (int i = 0; i < 100; ++i) v.AddItem(Int(i));
  });
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Values(v), (std::vector<int32_t>{1, 2}));
}

}  // namespace
