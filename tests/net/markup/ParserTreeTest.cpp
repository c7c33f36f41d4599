/*
 * Tests the element tree without a parser: who owns a node, how children and attributes are added,
 * moved, found and removed, and what is freed when. An element deletes what it holds, which a node
 * type that counts its live instances makes visible. Moves between elements, refused operations
 * and a very deep tree check that each node keeps one owner.
 */
#include <gtest/gtest.h>

#include "net/markup/VMParserElement.h"

namespace {

// Counts destructions of the nodes it makes.
struct Counted : VMParserObject {
  // Shared by all tests, so each one that uses it sets it to 0 first.
  static int alive;
  explicit Counted(const char* text) : VMParserObject(nullptr, kText, text) { ++alive; }
  ~Counted() override { --alive; }
};
int Counted::alive = 0;

std::string Names(const VMParserElement& e) {
  std::string out;
  for (int i = 0; i < e.GetChildCount(); ++i) out += std::string(e.GetChild(i)->GetText()) + ",";
  return out;
}

}  // namespace

TEST(ParserTree, DestroyingAnElementFreesItsSubtree) {
  Counted::alive = 0;
  {
    VMParserElement root;
    VMParserElement* a = root.AddChildElement("a");
    a->AppendChild(new Counted("x"));
    a->AddChildElement("b")->AppendChild(new Counted("y"));
    a->AddAttribute("k", "v");
    EXPECT_EQ(2, Counted::alive);
  }
  EXPECT_EQ(0, Counted::alive);
}

TEST(ParserTree, AttributeValues) {
  VMParserElement e(nullptr, "e");
  VMAttribute* minus = e.AddAttribute("n", -5);
  VMAttribute* other = e.AddAttribute("m", 12);
  EXPECT_STREQ("-5", minus->GetValueText());
  EXPECT_STREQ("12", other->GetValueText());
  EXPECT_STREQ("-5", minus->GetValueText());  // each attribute has its own number text
  // A second attribute of the same name is added beside the first, not in its place. Its text is
  // not converted, so GetValueInt gives 0 for "7", and the searches below match only values of the
  // kind they are given.
  VMAttribute* text = e.AddAttribute("n", "7");
  EXPECT_EQ(0, text->GetValueInt());
  EXPECT_EQ(text, e.FindAttribute("n", "7", 1));
  EXPECT_EQ(minus, e.FindAttribute("N", -5, 0));
  EXPECT_EQ(nullptr, e.FindAttribute("n", 7, 1));      // by integer ignores text values
  EXPECT_EQ(nullptr, e.FindAttribute("m", "12", 1));   // by text ignores integer values
  EXPECT_EQ(nullptr, e.FindAttribute(nullptr, 1));
  VMAttribute none;
  EXPECT_EQ(VMAttribute::kNoValue, none.GetValueKind());
  EXPECT_STREQ("", none.GetValueText());
  VMAttribute copy;
  copy.CopyFrom(*minus);
  EXPECT_STREQ("n", copy.GetText());
  EXPECT_EQ(-5, copy.GetValueInt());
  EXPECT_EQ(VMAttribute::kIntValue, copy.GetValueKind());
}

TEST(ParserTree, ChildOperations) {
  VMParserElement root;
  for (const char* n : {"a", "b", "c", "d", "e"}) root.AddChildElement(n);
  VMParserObject* d = root.GetChild(3);
  EXPECT_EQ(d, root.MoveChild(0, d));
  EXPECT_EQ("d,a,b,c,e,", Names(root));
  EXPECT_EQ(0, root.RemoveChildAt(5));
  EXPECT_EQ(5, root.GetChildCount());
  EXPECT_EQ(1, root.RemoveChildAt(4));
  // This element lives on the stack, so the refused insert at index 9 must not take it over; an
  // owner would later try to delete it.
  VMParserElement outside(nullptr, "x");
  EXPECT_EQ(nullptr, root.InsertChild(9, &outside));
  root.InsertChildElement(1, "z");
  EXPECT_EQ("d,z,a,b,c,", Names(root));
  EXPECT_EQ(0, root.RemoveChild(nullptr));
  VMParserElement stranger;
  EXPECT_EQ(0, root.RemoveChild(&stranger));
}

TEST(ParserTree, OneOwnerPerNode) {
  VMParserElement first;
  VMParserElement second;
  VMParserElement* node = first.AddChildElement("node");
  VMAttribute* attribute = first.AddAttribute("k", "v");
  second.AppendChild(node);
  second.AppendAttribute(attribute);
  EXPECT_EQ(0, first.GetChildCount());
  EXPECT_EQ(0, first.GetAttributeCount());
  EXPECT_EQ(&second, node->GetParent());
  EXPECT_EQ(&second, attribute->GetParent());
  // Moving inside the same element keeps one copy.
  second.AddChildElement("other");
  // The index counts the children before the move: node is at 0 and other at 1, so 2 means the
  // end, although only one child is left once node is taken out.
  second.InsertChild(2, node);
  EXPECT_EQ("other,node,", Names(second));
  // An element cannot go below itself.
  VMParserElement* below = node->AddChildElement("below");
  // The node already contains this element, so accepting it would close a loop and cut both off
  // from the tree. The refusal changes nothing.
  EXPECT_EQ(nullptr, below->AppendChild(node));
  EXPECT_EQ(nullptr, node->AppendChild(node));
  EXPECT_EQ(node, below->GetParent());
  // Deleting a held node takes it out of its element.
  delete below;
  EXPECT_EQ(0, node->GetChildCount());
}

TEST(ParserTree, FindElementStopsAtAMissingStep) {
  VMParserElement root;
  VMParserElement* a = root.AddChildElement("a");
  VMParserElement* b = a->AddChildElement("B");
  VMParserElement* c = b->AddChildElement("c");
  // A second c directly below a: a walk that skipped the missing step x would wrongly find this
  // one.
  a->AddChildElement("c");
  EXPECT_EQ(nullptr, root.FindElement("", 1));
  EXPECT_EQ(a, root.FindElement("a", 1));
  EXPECT_EQ(c, root.FindElement("a\\b\\c", 0));
  EXPECT_EQ(c, root.FindElement("a/B/c", 1));
  EXPECT_EQ(nullptr, root.FindElement("a\\b\\c", 1));   // "b" names no child exactly
  EXPECT_EQ(nullptr, root.FindElement("a\\x\\c", 0));   // a missing step ends the walk
  EXPECT_EQ(nullptr, root.FindElement(nullptr, 0));
}

// A destructor that called itself for each child would need a million nested calls and overflow
// the stack. The counted leaf at the bottom shows that the freeing reaches the end.
TEST(ParserTree, VeryDeepTreesAreFreedWithoutRecursion) {
  Counted::alive = 0;
  auto* top = new VMParserElement(nullptr, "top");
  VMParserElement* bottom = top;
  // Built from the top: each new element is fresh, so no ancestry walk is needed.
  for (int i = 0; i < 1000000; ++i) bottom = bottom->AddChildElement("e");
  bottom->AppendChild(new Counted("leaf"));
  EXPECT_EQ(1, Counted::alive);
  delete top;
  EXPECT_EQ(0, Counted::alive);
}
