// The form tokenizer against Qt's XML reader on generated well-formed documents of the
// shape form documents have: distinct element names along each path, one blank before
// single-quoted attributes, leaf texts and values without '<', '>', '&' or quotes, no
// declaration or comment, line breaks between elements, self-closing children anywhere.
// Both must give the same element tree: names, nesting, leaf texts and attributes.
#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "forms/model/XmlStream.h"

namespace {

// Both readers build this same structure, so one serializer can compare them. Children are held by
// value, which matters for the pointers the builders keep into them.
struct Node {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;
  std::vector<Node> children;
};

// Gives one line per tree, such as E1[k0.v=a;]{E2[]=,}. Text is written for childless nodes only,
// so the line breaks between elements cannot cause a difference.
std::string Serialize(const Node& n) {
  std::string s = n.name + "[";
  for (const auto& [k, v] : n.attributes) s += k + "=" + v + ";";
  s += "]";
  if (n.children.empty()) return s + "=" + n.text;
  s += "{";
  for (const Node& c : n.children) s += Serialize(c) + ",";
  return s + "}";
}

// Attributes read back from the raw attribute text the tokenizer hands over.
std::vector<std::pair<std::string, std::string>> ParseAttributes(const std::string& raw) {
  std::vector<std::pair<std::string, std::string>> out;
  // A value runs to the next single quote, which works because the generated words hold no quotes.
  // Names may contain points, as in k0.v.
  static const std::regex kAttribute("([A-Za-z][A-Za-z0-9.]*)='([^']*)'");
  for (auto it = std::sregex_iterator(raw.begin(), raw.end(), kAttribute); it != std::sregex_iterator(); ++it)
    out.emplace_back((*it)[1].str(), (*it)[2].str());
  return out;
}

// Rebuilds the tree from the tokenizer's callbacks. An open element is pushed on the stack and
// popped at its end, while a leaf is added complete and never pushed. Attributes of an open
// element are taken from OnStartElement, which has to follow OnOpenElement, or they would land on
// the parent.
class CTreeBuilder : public CXMLParserObserver {
 public:
  // The stack starts with a nameless root, so the document's outer element is its child, just as
  // in QtTree.
  CTreeBuilder() { m_vStack.push_back(&m_root); }
  void OnStartElement(const std::string&, const std::string& a) override { m_vStack.back()->attributes = ParseAttributes(a); }
  void OnLeafElement(const std::string& n, const std::string& c, const std::string& a) override {
    m_vStack.back()->children.push_back(Node{n, ParseAttributes(a), c, {}});
  }
  void OnOpenElement(const std::string& n, const std::string&, const std::string&) override {
    m_vStack.back()->children.push_back(Node{n, {}, "", {}});
    m_vStack.push_back(&m_vStack.back()->children.back());
  }
  void OnEndElement(const std::string&, const std::string&, const std::string&) override { m_vStack.pop_back(); }
  Node m_root;

 private:
  // Points into the children vectors. This holds because only the top node gains children: a
  // parent's vector cannot grow and move its nodes while one of them is still on the stack.
  std::vector<Node*> m_vStack;
};

Node QtTree(const std::string& text) {
  Node root;
  std::vector<Node*> stack{&root};
  QXmlStreamReader reader(QByteArray::fromStdString(text));
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement()) {
      Node n;
      n.name = reader.name().toString().toStdString();
      for (const QXmlStreamAttribute& a : reader.attributes())
        n.attributes.emplace_back(a.name().toString().toStdString(), a.value().toString().toStdString());
      // The node is copied with its attributes before its address is taken, since the stack must
      // point at the copy in the tree and not at the local.
      stack.back()->children.push_back(n);
      stack.push_back(&stack.back()->children.back());
    } else if (reader.isEndElement()) {
      stack.pop_back();
    } else if (reader.isCharacters() && !reader.isWhitespace()) {
      // Appended rather than assigned, because the reader may hand over one text in several
      // pieces.
      stack.back()->text += reader.text().toString().toStdString();
    }
  }
  // An error here means the generated document is not well-formed, and comparing the trees would
  // then prove nothing.
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n" << text;
  return root;
}

class Generator {
 public:
  explicit Generator(unsigned seed) : m_rng(seed) {}
  std::string Document() {
    std::string out;
    std::vector<std::string> path;
    Element(out, path, 0);
    return out + "\r\n";
  }

 private:
  // Gives 0 to n - 1, so n must be at least 1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
  std::string Word() {
    static const char* const kWords[] = {"a", "b c", "x.y", "12", "", "Hello World", "tab here", "semi;colon,comma"};
    // The bound has to match the number of words above.
    return kWords[Pick(8)];
  }
  // Draws until the name is not yet on the path. There are six names and at most four ancestors,
  // since elements at depth 4 get no children, so a free name always exists.
  std::string Name(const std::vector<std::string>& path) {
    while (true) {
      std::string name = "E";
      name += std::to_string(Pick(6));
      if (std::find(path.begin(), path.end(), name) == path.end()) return name;
    }
  }
  void Element(std::string& out, std::vector<std::string>& path, int depth) {
    std::string name = Name(path);
    out += "<" + name;
    int attributes = Pick(3);
    for (int i = 0; i < attributes; ++i) {
      // The index keeps names distinct within an element (k0.v, k1.v); a repeated attribute would
      // not be well-formed.
      out += " k";
      out += std::to_string(i);
      out += ".v='";
      out += Word();
      out += "'";
    }
    int kind = depth >= 4 ? Pick(2) : Pick(3);  // 0 self-closing, 1 leaf with text, 2 children
    if (kind == 0) {
      out += "/>";
      return;
    }
    out += ">";
    if (kind == 1) {
      std::string text = Word();
      while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(0, 1);
      out += text + "</" + name + ">";
      return;
    }
    // The name stays on the path only while the children are written, so siblings may share a name
    // but a descendant may not reuse it.
    path.push_back(name);
    int children = 1 + Pick(3);
    for (int i = 0; i < children; ++i) {
      out += "\r\n";
      Element(out, path, depth + 1);
    }
    path.pop_back();
    out += "\r\n</" + name + ">";
  }
  std::mt19937 m_rng;
};

TEST(XmlStreamDifferential, SameTreeAsQtXmlReader) {
  // The seed fixes the document, so the one printed on a failure is enough to build it again.
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::string doc = Generator(seed).Document();
    CTreeBuilder builder;
    CXMLStream stream(&builder);
    ASSERT_TRUE(stream.Parse(doc.data(), int64_t(doc.size())));
    // Texts that are only blanks count as none on both sides.
    std::string ours = Serialize(builder.m_root);
    std::string qt = Serialize(QtTree(doc));
    ASSERT_EQ(ours, qt) << "seed " << seed << "\n" << doc;
  }
}

}  // namespace
