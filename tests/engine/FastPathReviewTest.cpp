// Programs written to catch the translated steps out: each runs translated, untranslated
// (the bytecode handlers alone) and traced (every instruction alone), and every way must
// end alike: the result, the lines out() printed, the error texts in order, the error
// flag and the exception. Cases whose result is known from what maps must do also check
// it, since all three ways share the map itself.
//
// The groups: maps (the direct index part of in-order integer keys at the ends of 32 bits
// and below zero, keys that come before their turn, equal keys and the earliest entry,
// removal, maps emptied and refilled, keys of other types equal in value, text keys, maps
// freed under a running loop, cycles for the collector); sends (recursion to the stack
// overflow, one site meeting two classes in nested runs, selectors alike in their first
// and last bytes, receivers that are no object, methods missing and found); loops and sums
// (counters stepping across the 32-bit edge, sums over one temporary, division by -1 of
// the smallest integer, a send's result in the accumulator before a fused step).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <regex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "InterpreterTestSupport.h"
#include "engine/VMOutput.h"

namespace {

// out() lines start with "#>", built at run time so that no literal the trace lists carries
// the mark; show() makes a value (or NIL) a text with a separator for result strings.
const char* const kReviewPrelude = R"(
out(value) { Echo("#" + ">" + value); }
show(v) { if (IsNull(v)) return "n,"; return "" + v + ","; }
freem() { FreeObject(gm); return 5; }
five() { return 5; }
first(a) { return a; }
add3(a, b, c) { return a + b + c; }
wideframe(n; a, b, c, d, e, f, g, h, p, q, r, t, u, w, x, y) { a = n; y = n; return wideframe(n + 1) + a + y; }
depthcall(n) { gdepth = n; return depthcall(n + 1); }
depthwide(n; a, b, c, d, e, f, g) { gdepth = n; a = n; return depthwide(n + 1) + a; }
depthargs(n, a, b, c) { gdepth = n; return depthargs(n + 1, a, b, c) + a; }
depthsend() { return gnode->depth(0); }
depthsendargs() { return gnode->deptha(0, 1, 2); }
depthcb(n) { gdepth = n; return Callback("depthcbin") + 1; }
depthcbin() { return depthcb(gdepth + 1); }
padded(k, probe; a, b, c) { if (k > 0) return padded(k - 1, probe) + 1; gdepth = -1; Callback(probe); return gdepth; }
fewer(n) { if (n > 0) return fewer() + 1; return 0; }
overflow() { return wideframe(0); }
cycles(; i, v) { for (i = 0; i < 20000; i++) { v = Map(); v[0] = v; v["self"] = v; } return 0; }

class Node {
  val;
  next;
  get();
}
class Twin : Node {
  w;
}
class Plain {
  q;
}
Plain::Plain() { q = 1; return this; }
Node::Node(v) { val = v; next = nil; return this; }
Node::get() { return val; }
Node::link(n) { next = n; return this; }
Node::rec(n) { return this->rec(n + 1) + 1; }
Node::wide(a, b, c, d, e, f, g, h) { return this->wide(a + 1, b, c, d, e, f, g, h) + a; }
Node::viacb(n) { depth = n; return Callback("recb") + 1; }
recb() { return gnode->viacb(depth + 1); }
Node::depth(n) { gdepth = n; return this->depth(n + 1); }
Node::deptha(n, a, b) { gdepth = n; return this->deptha(n + 1, a, b) + b; }
Node::dropself() { gnode = nil; val = val + 1; return this; }
Node::nextof() { return next; }
Node::walk(k) { if (k <= 0) return val; return next->walk(k - 1) + val; }
Node::poly(d; x) { x = 0; if (d > 0) { pd = d - 1; x = Callback("repoly"); } return this->get() * 100 + x; }
repoly() { if (pd % 2) return gtwin->poly(pd); return gnode->poly(pd); }
Twin::Twin(v) { Node*->Node(v); w = 0; return this; }
Twin::get() { return val * 10 + 1; }

mk(; m) { m = Map(); m[3] = "three" + 3; m["k"] = new Node(7); m[4] = m; return m; }
class Sel {
  z;
}
Sel::Sel() { z = 0; return this; }
Sel::a() { return 1; }
Sel::ab() { return 2; }
Sel::abc() { return 3; }
Sel::abcd() { return 4; }
Sel::abcde() { return 5; }
Sel::abcdefg() { return 6; }
Sel::abcXefg() { return 7; }
Sel::abcdefgh() { return 8; }
Sel::abcdXfgh() { return 9; }
Sel::abcdefghi() { return 10; }
Sel::abcdefghX() { return 11; }
)";

// Hands every engine message to its owner.
class MessageLog : public VMHostWindowSink {
 public:
  // The callable is taken by value and moved into the member, so a caller can pass a temporary
  // lambda. An empty std::function is accepted here but throws std::bad_function_call on the first
  // message, so an owner has to supply a real target.
  explicit MessageLog(std::function<void(const char*)> take) : m_fnTake(std::move(take)) {}
  // Only the text is passed on. The two numeric arguments are dropped, so the owner has to tell
  // kinds of message apart by how the text begins. The pointer is handed over without a copy: an
  // owner that wants the text later must copy it during the call, as Take does when it appends to
  // a string.
  void OnEngineMessage(int, intptr_t, const char* text) override { m_fnTake(text); }

 private:
  // Called synchronously from OnEngineMessage, once per message. In the fixture the target is a
  // lambda holding the fixture's address, so it must not be called after the fixture is gone;
  // unregistering the sink in TearDown keeps to that.
  std::function<void(const char*)> m_fnTake;
};

// The tag RunGroup filters on. A table may mix groups and is then run by several tests, one group
// each. A case whose tag no test asks of its table is skipped without any failure, so a new tag,
// or an old tag used in a table for the first time, also needs a RunGroup call for that table.
enum class Group { Maps, TextKeys, Freed, Sends, Loops };

// A plain aggregate of borrowed pointers: it owns none of its texts. The static tables point at
// string literals, which live for the whole program. Tests that build programs at run time point
// into local std::string objects, and those must stay alive and unchanged until RunGroup returns.
struct Case {
  Group group;
  // Streamed into each failure message. The tests that generate programs put the program text
  // itself here, so a failure can be reproduced from the log alone.
  const char* what;
  // Pasted between the opening line of Main and its closing brace, so it may hold several
  // statements and newlines. Local names have to come from kTemporaries, and a body normally ends
  // with its own return, whose value becomes the text compared as the result.
  const char* body;      // Main's body (its temporaries: kTemporaries)
  // Compared with the translated run only. The other two runs are compared with the translated
  // one, so when everything passes all three equal this text. Null means that agreement between
  // the three runs is the whole check, which suits results that depend on stack depth or on long
  // chains of error handling.
  const char* expected;  // the result's text when known, else null
};


// Declared after the semicolon in Main's header, which makes them local to Main. Names left out on
// purpose of meaning, such as gm, gnode, gtwin, gacc, grt, gmr and gdepth, are shared with the
// prelude functions: freem() frees the map a body stored in gm. Listing such a name here would
// hide it from those functions, and the case would no longer reach the situation it describes.
constexpr const char* kTemporaries = "i, j, k, m, n, s, t, v, o, bad";

// Known results can be followed by hand. In the case that starts at 2147483644, eight writes run
// through 2147483647 and on from -2147483648, so those two keys hold 3 and 4. The closing loop
// folds t = t * 3 + m[k] over the values 0 to 7, giving 0, 1, 5, 18, 58, 179, 543 and 1636; one
// swapped or lost entry would change the last number. Equal keys add entries behind the first, and
// a removal uncovers the next one.
const Case kCases[] = {
    // The direct index part, equal keys, removal and refilling, keys of other types.
    {Group::Maps, "a direct part from a negative first key, removals at both ends, refilled",
     "m = Map(); for (i = -5; i < 20; i++) m[i] = i * 3; MapRemoveKey(m, -5); MapRemoveKey(m, 19);"
     " MapRemoveKey(m, 7); s = \"\"; for (i = -6; i < 21; i++) s = s + show(m[i]);"
     " m[19] = 100; m[7] = 70; m[20] = 200; m[-5] = 1; m[-6] = 2;"
     " s = s + show(m[19]) + show(m[7]) + show(m[20]) + show(m[-5]) + show(m[-6]) + show(m[21]); return s;",
     "n,n,-12,-9,-6,-3,0,3,6,9,12,15,18,n,24,27,30,33,36,39,42,45,48,51,54,n,n,100,70,200,1,2,n,"},
    {Group::Maps, "keys from INT32_MAX - 3 on, wrapping to INT32_MIN",
     "m = Map(); k = 2147483644; for (i = 0; i < 8; i++) { m[k] = i; k = k + 1; } s = \"\";"
     " s = s + show(m[2147483647]) + show(m[-2147483647 - 1]) + show(m[-2147483647]) + show(m[-2147483645]);"
     " s = s + show(m[-2147483644]) + show(m[2147483643]) + show(m[0]) + show(m[-1]);"
     " k = 2147483644; t = 0; for (i = 0; i < 8; i++) { t = t * 3 + m[k]; k++; } return s + t;",
     "3,4,5,7,n,n,n,n,1636"},
    {Group::Maps, "keys from INT32_MIN on and INT32_MAX alone",
     "m = Map(); m[-2147483647 - 1] = \"min\"; m[-2147483647] = \"min1\"; m[2147483647] = \"max\"; m[0] = \"zero\";"
     " s = show(m[-2147483647 - 1]) + show(m[-2147483647]) + show(m[2147483647]) + show(m[0]) + show(m[-2147483646]);"
     " MapRemoveKey(m, -2147483647 - 1); m[-2147483646] = \"min2\"; s = s + show(m[-2147483647 - 1]) + show(m[-2147483646]);"
     " return s;",
     "min,min1,max,zero,n,n,min2,"},
    {Group::Maps, "a key that came before its turn moves over with its equal entries",
     "m = Map(); for (i = 0; i < 5; i++) m[i] = i; m[6] = \"a\"; m[6] = \"b\"; m[5] = \"five\"; m[6] = \"c\";"
     " m[7] = \"seven\"; s = show(m[6]); MapRemoveKey(m, 6); s = s + show(m[6]); MapRemoveKey(m, 6); s = s + show(m[6]);"
     " MapRemoveKey(m, 6); s = s + show(m[6]) + show(m[5]) + show(m[7]) + show(m[8]); m[6] = \"d\"; m[6] = \"e\";"
     " s = s + show(m[6]); MapRemoveKey(m, 6); return s + show(m[6]);",
     "a,b,c,n,five,seven,n,d,e,"},
    {Group::Maps, "evens, then odds backwards, then equal keys; removal shows the later entry",
     "m = Map(); for (i = 0; i < 200; i += 2) m[i] = i; for (i = 199; i > 0; i -= 2) m[i] = i;"
     " for (i = 0; i < 200; i += 10) m[i] = -i - 1; bad = 0; for (i = 0; i < 200; i++) if (m[i] != i) bad++;"
     " for (i = 0; i < 200; i += 10) MapRemoveKey(m, i); for (i = 0; i < 200; i++) { v = m[i];"
     " if (i % 10 == 0) { if (v != -i - 1) bad++; } else if (v != i) bad++; }"
     " for (i = 0; i < 200; i += 10) MapRemoveKey(m, i); for (i = 0; i < 200; i += 10) if (MapHasKey(m, i)) bad++;"
     " return bad;",
     "0"},
    {Group::Maps, "emptied by MapClear and refilled from another start",
     "m = Map(); for (i = 0; i < 50; i++) m[i] = i; MapClear(m); s = show(m[0]) + show(m[49]);"
     " for (i = 100; i > 50; i--) m[i] = i; for (i = -3; i < 3; i++) m[i] = i * i; m[101] = \"x\";"
     " s = s + show(m[-3]) + show(m[2]) + show(m[3]) + show(m[51]) + show(m[100]) + show(m[101]) + show(m[50]);"
     " MapClear(m); for (i = 7; i < 12; i++) m[i] = i; return s + show(m[7]) + show(m[11]) + show(m[12]) + show(m[2]);",
     "n,n,9,4,n,51,100,x,n,7,11,n,n,"},
    {Group::Maps, "emptied by removing every key and refilled backwards",
     "m = Map(); for (i = 0; i < 3000; i++) m[i] = i; for (i = 0; i < 3000; i++) MapRemoveKey(m, i);"
     " bad = 0; for (i = 0; i < 3000; i++) if (MapHasKey(m, i)) bad++;"
     " for (i = 3100; i >= 0; i--) m[i] = i + 1; for (i = 0; i <= 3100; i++) if (m[i] != i + 1) bad++;"
     " for (i = 0; i <= 3100; i += 2) MapRemoveKey(m, i); for (i = 0; i <= 3100; i++) { v = m[i];"
     " if (i % 2 == 0) { if (!IsNull(v)) bad++; } else if (v != i + 1) bad++; } return bad;",
     "0"},
    {Group::Maps, "keys of other types equal in value to an integer, before and after the integers",
     "m = Map(); m[DWORD(0)] = \"w0\"; m[Byte(1)] = \"b1\"; m[2.0] = \"d2\"; m[\"3\"] = \"t3\";"
     " for (i = 0; i < 5; i++) m[i] = \"i\" + i; m[DWORD(4)] = \"w4\"; m[5] = \"i5\";"
     " s = show(m[0]) + show(m[DWORD(0)]) + show(m[1]) + show(m[Byte(1)]) + show(m[2]) + show(m[2.0]);"
     " s = s + show(m[3]) + show(m[\"3\"]) + show(m[4]) + show(m[DWORD(4)]) + show(m[5]);"
     " MapRemoveKey(m, DWORD(0)); MapRemoveKey(m, 2); MapRemoveKey(m, \"3\");"
     " return s + show(m[0]) + show(m[DWORD(0)]) + show(m[2]) + show(m[2.0]) + show(m[3]) + show(m[\"3\"]);",
     "i0,w0,i1,b1,i2,d2,i3,t3,i4,w4,i5,i0,n,n,d2,i3,n,"},
    {Group::Maps, "reads and writes of temporaries with keys of every kind",
     "m = Map(); bad = 0; for (i = 0; i < 40; i++) { k = i; if (i % 4 == 1) k = DWORD(i); if (i % 4 == 2) k = i + 0.5;"
     " if (i % 4 == 3) k = \"t\" + i; m[k] = i; m[k] = -1; v = m[k]; if (v != i) bad++; t = 0; t = t + m[k];"
     " if (t != i) bad++; } return bad;",
     "0"},
    {Group::Maps, "type-locked cells as keys, values, counters and sum operands",
     "m = Map(); k = Locked(3); s = Locked(10); for (i = Locked(0); i < 6; i++) { m[i] = i; m[k] = s;"
     " m[i + 10] = s; s = s + m[i]; s = s + i % 4; t = m[k]; } out(s); out(t); k = Locked(2);"
     " for (j = Locked(1); j < 5; j++) { s = s + m[j] + j; m[j] = j; } out(j); m[k] = 99; return s + m[1] + m[3] + m[k];",
     nullptr},
    {Group::Maps, "constant cells as keys and values of element steps",
     "m = Map(); for (i = 0; i < 4; i++) m[i] = i * 2; v = Constant(); m[v] = v; m[v] = 5; t = m[v]; out(t);"
     " out(IsConstant(t)); s = 0; s = s + m[v]; m[i] = v; k = v; m[k] = k; return s + m[k];",
     nullptr},
    {Group::Maps, "MapAddKey and MapFindByKey beside element writes over the direct part",
     "m = Map(); for (i = 0; i < 6; i++) MapAddKey(m, i, i * 2); m[6] = 12; MapAddKey(m, 3, \"again\"); m[8] = 16;"
     " MapAddKey(m, 7, 14); s = show(m[3]) + show(MapFindByKey(m, 3)) + show(m[7]) + show(MapFindByKey(m, 8));"
     " MapRemoveKey(m, 3); return s + show(m[3]) + show(MapFindByKey(m, 7));",
     nullptr},
    {Group::Maps, "element steps on collections that are no map",
     "v = Vector(); for (i = 0; i < 4; i++) v[i] = i * 5; s = 0; for (i = 0; i < 6; i++) { s = s + v[i]; out(s); }"
     " t = \"abcdef\"; for (i = 0; i < 8; i++) out(t[i]); n = Queue(); k = 1; n[k] = 4; out(n[k]); m = 7; m[k] = 1;"
     " out(m[k]); return s;",
     nullptr},
    {Group::Maps, "element writes of a temporary and an operator: bits, shifts, wrapping, comparisons, division by 0",
     "m = Map(); s = \"\"; v = -2147483647 - 1; for (k = 0; k < 3; k++) { m[k] = v & 255; m[k + 10] = v | 1; m[k + 20] = v ^ -1;"
     " m[k + 30] = v << 31; m[k + 40] = v >> 33; m[k + 50] = v + -1; m[k + 60] = v - 1; m[k + 70] = v * -1; m[k + 80] = v / 0;"
     " m[k + 90] = v % 0; m[k + 100] = v < 3; m[k + 110] = v == -2147483647 - 1; m[k + 120] = v / -1; v = v + 2147483647; }"
     " for (k = 0; k < 130; k++) if (MapHasKey(m, k)) s = s + show(m[k]); return s;",
     nullptr},
    {Group::Maps, "a direct part grown past the mapped sizes: 140000 keys in order, then read, removed and read again",
     "m = Map(); for (i = 0; i < 140000; i++) m[i] = i ^ 21845; bad = 0; for (i = 0; i < 140000; i += 7) if (m[i] != (i ^ 21845)) bad++;"
     " for (i = 0; i < 140000; i += 2) MapRemoveKey(m, i); for (i = 1; i < 140000; i += 1000) if (m[i] != (i ^ 21845)) bad++;"
     " for (i = 0; i < 140000; i += 1000) if (!IsNull(m[i])) bad++; m[140000] = 1; return bad + m[140000];",
     "1"},
    // Text keys: the earliest entry, removal, texts made in a loop and texts in temporaries.
    {Group::TextKeys, "texts made in a loop, equal ones added again, removal",
     "m = Map(); for (i = 0; i < 300; i++) m[\"k\" + i] = i; for (i = 0; i < 300; i += 3) m[\"k\" + i] = -i;"
     " k = \"k7\"; m[k] = \"again\"; bad = 0;\n for (i = 0; i < 300; i++) if (m[\"k\" + i] != i) bad++;"
     " s = show(m[\"k7\"]); MapRemoveKey(m, \"k7\"); s = s + show(m[\"k7\"]); MapRemoveKey(m, \"k7\");"
     " s = s + show(m[k]); MapRemoveKey(m, k); s = s + show(m[\"k7\"]) + show(m[\"k\"]) + show(m[\"\"]);"
     " \n m[\"\"] = \"empty\"; s = s + show(m[\"\"]) + bad; for (i = 0; i < 300; i += 3) MapRemoveKey(m, \"k\" + i);"
     " for (i = 3; i < 300; i += 3) if (m[\"k\" + i] != -i) bad++; return s + bad;",
     "7,again,n,n,n,n,empty,00"},
    {Group::TextKeys, "a key in a temporary, the temporary grown by appends afterwards",
     "m = Map(); k = \"\"; for (i = 0; i < 30; i++) { k = k + \"x\"; m[k] = i; } bad = 0; t = \"\";"
     " for (i = 0; i < 30; i++) { t = t + \"x\"; if (m[t] != i) bad++; } k = \"key\"; m[k] = 1; k = k + \"z\"; m[k] = 2;"
     " return show(m[\"key\"]) + show(m[\"keyz\"]) + show(m[\"xxx\"]) + bad;",
     "1,2,2,0"},
    {Group::TextKeys, "texts that read as integers beside the integers",
     "m = Map(); for (i = 0; i < 20; i++) { m[i] = i; m[\"\" + i] = \"t\" + i; } s = \"\";"
     " for (i = 0; i < 20; i += 6) s = s + show(m[i]) + show(m[\"\" + i]); MapRemoveKey(m, \"6\");"
     " return s + show(m[6]) + show(m[\"6\"]);",
     "0,t0,6,t6,12,t12,18,t18,6,n,"},
    {Group::TextKeys, "a text key's map freed while a loop reads it",
     "m = Map(); gm = m; for (i = 0; i < 10; i++) m[\"k\" + i] = i; s = 0;"
     " for (i = 0; i < 10; i++) { if (i == 5) Callback(\"freem\"); v = m[\"k\" + i]; out(v); } m[\"k1\"] = 3;"
     " out(m[\"k1\"]); return 1;",
     nullptr},
    {Group::TextKeys, "synchronized text keys and maps, and reads from a map only the stack holds",
     "m = Map(); k = \"a\" + 1; Synchronize(k, Byte(1)); m[k] = 1; m[\"b\" + 2] = 2; v = m[k]; out(v); Synchronize(m, Byte(1));"
     " m[\"c\" + 3] = 3; out(m[\"c3\"]); out(m[k]); Synchronize(m, Byte(0)); s = show(mk()[3]) + show(mk()[\"k\"]->get());"
     " s = s + show(mk()[4][3]) + show(Map()[\"x\"]) + show(Map()[0]); t = mk()[\"k\"]; mk()[\"z\" + 1] = 5; return s + t->get();",
     "three3,7,three3,n,n,7"},
    // Maps freed while steps hold them, nested runs writing to them, cycles for the collector.
    {Group::Freed, "a map freed by a nested run between reads added into a temporary",
     "m = Map(); gm = m; for (i = 0; i < 10; i++) m[i] = i; s = 0;"
     " for (i = 0; i < 10; i++) { if (i == 5) Callback(\"freem\"); s = s + m[i]; out(s); }"
     " m[3] = Callback(\"freem\"); out(m[3]); s = s + m[Callback(\"five\")]; m[i] = i; m[i] = 4; return s;",
     nullptr},
    {Group::Freed, "a map written from temporaries after a nested run freed it",
     "m = Map(); gm = m; k = 0; v = 7; for (i = 0; i < 6; i++) { if (i == 3) Callback(\"freem\"); m[k] = v; m[k] = 9;"
     " m[k] = v + 1; k++; out(m[k - 1]); } return k;",
     nullptr},
    {Group::Freed, "maps in cycles through integer and text keys, collected at the back edges",
     "s = 0; for (i = 0; i < 6000; i++) { m = Map(); n = Map(); m[0] = n; n[0] = m; m[1] = i; n[\"t\" + i] = m;"
     " s = s + m[1]; } Callback(\"cycles\"); for (i = 0; i < 3; i++) s = s + i; out(m[0][\"t5999\"][1]); return s;",
     "17997003"},
    {Group::Freed, "a map holding itself under every key kind, emptied in a loop",
     "for (j = 0; j < 200; j++) { m = Map(); for (i = 0; i < 20; i++) { m[i] = m; m[\"s\" + i] = m; m[DWORD(i)] = i; }"
     " MapClear(m); m[0] = j; } return m[0];",
     "199"},
    {Group::Freed, "live cycles held by temporaries and an object through collections",
     "m = Map(); n = Map(); m[0] = n; n[0] = m; m[1] = \"alive\"; m[\"t\"] = n; o = new Node(1); o->link(m); m[2] = o; s = 0;"
     " for (i = 0; i < 4; i++) { Callback(\"cycles\"); for (j = 0; j < 3; j++) s = s + j; out(m[0][0][1]);"
     " out(m[\"t\"][0][2]->nextof()[1]); } for (i = 0; i < 12000; i++) { v = Map(); v[0] = v; v[i] = o; }"
     " out(m[0][0][1]); out(s); return n[0][1];",
     "alive"},
    {Group::Freed, "cycles through members and text keys dropped and made again at one place",
     "s = 0; for (i = 0; i < 3000; i++) { o = new Node(i); m = Map(); m[\"o\" + i] = o; o->link(m); m[i] = i;"
     " s = s + o->nextof()[i] + m[\"o\" + i]->get(); if (i % 1000 == 999) Callback(\"cycles\"); } return s;",
     "8997000"},
    // Sends through the send sites and their trust in the send cache.
    {Group::Sends, "recursion through a send to the stack overflow",
     "o = new Node(1); out(o->get()); out(o->rec(0)); out(\"unreached\"); return 0;", nullptr},
    {Group::Sends, "recursion through a send of eight arguments to the stack overflow",
     "o = new Node(1); out(o->wide(1, 2, 3, 4, 5, 6, 7, 8)); out(\"unreached\"); return 0;", nullptr},
    {Group::Sends, "recursion through sends and a built-in to the stack overflow",
     "gnode = new Node(2); depth = 0; out(gnode->viacb(0)); out(\"unreached\"); return 0;", nullptr},
    {Group::Sends, "one site meeting two classes in nested runs",
     "gnode = new Node(1); gtwin = new Twin(2); s = 0; for (i = 0; i < 6; i++) { s = s + gnode->poly(i) + gtwin->poly(i); }"
     " return s;",
     nullptr},
    {Group::Sends, "a long chain walked by sends",
     "o = new Node(0); for (i = 1; i < 300; i++) o = (new Node(i))->link(o); t = 0;"
     " for (i = 0; i < 5; i++) t = t + o->walk(250 + i); return t;",
     nullptr},
    {Group::Sends, "selectors alike in their first and last bytes",
     "o = new Sel(); s = 0; for (i = 0; i < 3; i++) s = s * 7 + o->a() + o->ab() * 2 + o->abc() * 3 + o->abcd() * 4"
     " + o->abcde() * 5 + o->abcdefg() * 6 + o->abcXefg() * 7 + o->abcdefgh() * 8 + o->abcdXfgh() * 9"
     " + o->abcdefghi() * 10 + o->abcdefghX() * 11; return s;",
     "28842"},
    {Group::Sends, "receivers that are no object, and objects without the method, at one site",
     "v = Vector(); v[0] = new Node(3); v[1] = 5; v[2] = new Plain(); v[3] = nil; v[4] = \"text\"; v[5] = new Twin(4);"
     " v[6] = Map(); s = 0; for (i = 0; i < 14; i++) { o = v[i % 7]; t = o->get(); if (IsNumber(t)) s = s + t; out(s); }"
     " return s;",
     nullptr},
    {Group::Sends, "a send's result in the accumulator before fused steps and element steps",
     "o = new Node(4); m = Map(); for (i = 0; i < 10; i++) m[i] = i; s = 0; for (i = 0; i < 10; i++) { o->get();"
     " s = s + i % 3; o; s = s + m[i]; m[o->get()] = o->get() + i; s = s + m[o->get()]; o->link(m); } return s;",
     nullptr},
    {Group::Sends, "a receiver whose last other holder lets go inside the method",
     "gnode = new Node(5); o = gnode->dropself(); out(o->get()); gnode = new Node(6); t = 0;"
     " for (i = 0; i < 5; i++) { gnode = new Node(i); t = t + gnode->dropself()->get(); } return t;",
     "15"},
    {Group::Sends, "calls to the stack overflow with wide frames, too few arguments, inside a nested run",
     "out(fewer(5)); s = 0; for (i = 0; i < 3; i++) { s = s + Callback(\"overflow\"); out(s); s = s + fewer(i); }"
     " out(wideframe(0)); out(\"unreached\"); return s;",
     nullptr},
    {Group::Sends, "calls of f(x op k) at the edges, with other types and too few arguments",
     "s = 0; for (i = 0; i < 4; i++) { s = s + first(i + 2147483647) + first(i * 2147483647) + first(i / 0) + first(i % -1);"
     " s = s + first(i << 33) + first(i >> 31) + first(i - 1) + first(i < 2); out(s); } v = 2.5; out(first(v + 1));"
     " v = \"t\"; out(first(v + 1)); v = nil; out(first(v + 1)); out(add3(i + 1)); f = 5; out(f(i + 1)); f = first;"
     " for (i = 0; i < 3; i++) { if (i == 1) f = add3; if (i == 2) f = out; out(f(i + 1)); } return s;",
     nullptr},
    {Group::Sends, "an exception after translated calls and sends names the same function",
     "o = new Node(2); v = Constant(); s = first(2) + first(3); t = add3(1, 2, 3); s = s + o->get(); v++; return s;",
     nullptr},
    {Group::Sends, "an exception in a callee reached by f(x op k) and by a send",
     "s = 0; for (i = 0; i < 3; i++) s = s + first(i + 1); o = new Node(Constant()); s = s + o->get(); t = o->get();"
     " t++; return s;",
     nullptr},
    {Group::Sends, "a built-in's exception after a translated return",
     "s = first(4) + add3(1, 2, 3); o = new Node(1); s = s + o->get(); Echo(); return s;", nullptr},
    {Group::Sends, "the depth a stack overflow comes at, through every kind of call, from several starting depths",
     "gnode = new Node(1); s = \"\"; for (k = 0; k < 7; k++) { s = s + padded(k, \"depthcall\") + \",\";"
     " s = s + padded(k, \"depthsend\") + \",\"; s = s + padded(k, \"depthsendargs\") + \",\"; }"
     " for (k = 0; k < 4; k++) { s = s + padded(k, \"depthwide\") + \",\"; s = s + padded(k, \"depthargs\") + \",\"; }"
     " gdepth = 0; Callback(\"depthcbin\"); return s + gdepth;",
     nullptr},
    // Loop steps, sums into their left temporary and the operators' edges inside them.
    {Group::Loops, "counters stepping by a billion across the 32-bit edge",
     "s = 0; for (i = 0; i >= 0; i = i + 1000000000) s++; out(i); for (i = 5; i <= 5; i = i - 1000000000) s++;"
     " out(i); i = 2147483645; while (i != -2147483647) { i = i + 1; if (i % 2) continue; s++; } return s;",
     nullptr},
    {Group::Loops, "sums over one temporary and into the counter",
     "s = 1; for (i = 0; i < 20; i++) s = s + s % 7; out(s); for (i = 0; i < 20; i++) s = s + s * 3; out(s);"
     " for (i = 1; i < 100; i++) i = i + i % 3; out(i); for (i = 0; i < 30; i++) { n = i; s = s + n % n; } return s;",
     nullptr},
    {Group::Loops, "the smallest integer divided by -1 and -1 remainders in sums",
     "n = -2147483647 - 1; s = 0; for (i = 0; i < 3; i++) s = s + n / -1; out(s); for (i = 0; i < 3; i++) s = s + n % -1;"
     " out(s); for (i = 0; i < 3; i++) s = s + n * -1; out(s); t = -1; for (i = 0; i < 3; i++) s = s + n / t; out(s);"
     " for (i = 0; i < 3; i++) s = s + n % t; return s;",
     nullptr},
    {Group::Loops, "the bound turned to nil, a text and a double inside the loop",
     "s = 0; n = 6; for (i = 0; i <= n; i++) { if (i == 2) n = nil; s = s + 1; } out(i); n = 6;"
     " for (i = 0; i < n; i++) { if (i == 3) n = \"t\"; s = s + 1; } out(i); n = 6;"
     " for (i = 0; i < n; i++) { if (i == 1) n = 2.5; s = s + 1; } out(i); return s;",
     nullptr},
    {Group::Loops, "counting-down loops with k-- and --k across INT32_MIN and against temporaries",
     "s = 0; for (i = -2147483645; i != 2147483646; i--) { s = s + 1; out(i); } n = 3; for (i = 10; i > n; --i) s = s + i;"
     " out(i); k = 5; while (k-- > 0) s = s + k; out(k); k = 5; while (--k > 0) s = s * 2 + k; out(k);"
     " for (i = 4; i >= 0; i--) { if (i == 2) i = 1.5; s = s + i; } out(i); for (i = 3; i > 0; i--) { if (i == 2) n = \"t\"; }"
     " out(n); return s;",
     nullptr},
    {Group::Loops, "a counter stepped by a temporary that changes and changes type",
     "s = 0; j = 1; for (i = 0; i < 100; i = i + j) { s = s + i; j = j * 2; } out(i); j = 3;"
     " for (i = 0; i < 30; i = i + j) { if (i > 10) j = 2.5; s = s + 1; } out(i); j = 7; for (i = 50; i > 0; i = i - j) s = s + i;"
     " out(i); j = 2147483647; for (i = 0; i >= 0; i = i + j) s++; out(i); return s;",
     nullptr},
    {Group::Loops, "a sum stored into the loop's bound, and into the bound of an outer loop",
     "n = 5; s = 0; for (i = 0; i < n; i++) n = n + i % 2; out(n); out(i); n = 2147483640;"
     " for (i = 2147483630; i < n; i++) n = n + i % 3; out(n); out(i); n = 4; for (j = 0; j < n; j++)"
     " for (i = 0; i < 3; i++) n = n - i % 2; out(n); out(j); i = 0; n = 9; while (i < n) { n = n - i % 4; i = i + 1; }"
     " return n * 100 + i;",
     nullptr},
    {Group::Loops, "a loop counter that is a map's element read",
     "m = Map(); for (i = 0; i < 10; i++) m[i] = i + 1; s = 0; i = 0; while (i < 9) { s = s + m[i]; i = m[i]; }"
     " for (i = 0; i < 10; i = m[i]) s = s + m[i]; return s;",
     "100"},
};

// Runs each script program three times on one interpreter and compares how the runs ended.
// Messages arrive through m_oLog, are sorted by Take and gather in m_oNow; RunOneWay wraps one run
// and takes the gathered Ending out, and RunGroup compares the three. Since m_oNow and the
// interpreter are shared by all runs, each run has to leave both clean for the next.
class FastPathReviewTest : public EngineTest {
 protected:
  // The base fixture is set up first and the log registered second; TearDown undoes this in the
  // opposite order. The sink is therefore registered only while the base fixture is in place.
  void SetUp() override {
    EngineTest::SetUp();
    // The engine is given the address of a member, not ownership. The address stays good because
    // googletest fixtures are neither copied nor moved, and the registration ends before the
    // fixture is destroyed.
    RegisterHostWindowSink(&m_oLog);
  }
  // The sink has to be unregistered before the base tears down. A message sent during the base's
  // own teardown would otherwise still be delivered to this fixture and written into m_oNow.
  void TearDown() override {
    UnregisterHostWindowSink(&m_oLog);
    EngineTest::TearDown();
  }

  // How a run ended: out() lines and error messages in order (they end their own lines),
  // and how many other messages (the trace's) came.
  struct Ending {
    // compile holds the compiler's complaint and is empty on success; exception is what Run
    // returned; result is the text of Main's value; lines is the ordered mix of out() output and
    // error messages. Keeping output and errors in one string means that an error raised one step
    // too early or too late shows as a difference, even when the same texts appear.
    std::string compile, exception, result, lines;
    // Kept apart from the error texts: two runs could print alike and still leave the
    // interpreter's flag different, and RunGroup compares both.
    bool runError = false;
    // Only counted, never stored, because a trace of a long loop would be large and its text is
    // not compared. The count shows whether tracing took place: a translated run must leave it at
    // 0 and a traced run above 0.
    size_t other = 0;
  };
  enum class Way { Translated, Untranslated, Traced };

  // An object shows its address, which differs between runs (a run that ends on a stack
  // overflow leaves the receiver as its result).
  static std::string WithoutAddresses(const std::string& text) {
    // Static, so the pattern is compiled once and not on each of the many calls. The capture keeps
    // the class name and drops the hexadecimal part: \"#<Node-7f10a4>\" becomes \"#<Node>\". Two
    // runs that end on objects of different classes therefore still compare as different.
    static const std::regex address("#<([A-Za-z]+)-[0-9a-fA-F]+>");
    // Every match in the text is replaced, not just the first, which matters for lines, where one
    // string holds the whole output of a run. Text without a match comes back unchanged.
    return std::regex_replace(text, address, "#<$1>");
  }

  // Called by m_oLog for each engine message, during compilation as well as during the run;
  // RunOneWay separates the two by emptying m_oNow in between. It only appends or counts, so the
  // order of the lines is the order in which the engine sent them.
  void Take(const char* text) {
    // The lengths 2 and 6 are those of the two prefixes, so this tests how the text starts. Both
    // kinds go into the same string to keep their relative order. A message with neither start
    // only raises the count, which fails a translated run, where RunGroup expects none.
    if (strncmp(text, "#>", 2) == 0 || strncmp(text, "Error:", 6) == 0)
      m_oNow.lines += text;
    else
      ++m_oNow.other;
  }

  // Performs one run from a fresh Init to a clean state. The order matters: the translation switch
  // is set before compiling, compiler messages are moved out before Main starts, the result and
  // the error flag are read right after the run, and the switches are put back before returning.
  // The reset at the end is shared by both branches, so a failed compilation leaves the fixture as
  // clean as a finished run.
  Ending RunOneWay(const std::string& source, Way way) {
    Init();
    // True for both Translated and Traced. Set explicitly on each call, so a run does not depend
    // on what the previous one left behind.
    m_oInterpreter.SetTranslation(way != Way::Untranslated);
    // The trace pragma last: every line keeps its number.
    std::string compiled = Compile(way == Way::Traced ? source + "#pragma trace\n" : source);
    // std::exchange returns what has gathered so far and leaves an empty Ending. That clears the
    // lines and also the count of other messages, so anything said during Init and Compile cannot
    // make the run's count differ from 0 or its lines differ from another run's. The text is kept
    // because a failed compilation reports it below.
    std::string announced = std::exchange(m_oNow, Ending()).lines;  // the compiler's, not the run's
    // Compile answers with an empty text on success, so Main is run only when there is something
    // to run.
    if (compiled.empty()) {
      // Run's return value is the exception text, empty when none was raised. While it executes,
      // Take fills m_oNow.lines and m_oNow.other through the sink, so m_oNow must not be replaced
      // between here and the return of the Ending.
      m_oNow.exception = Run("Main");
      // Addresses are removed here and from the lines, since either may show an object. A program
      // that stops on a stack overflow can have one as its result, and the three runs would then
      // differ by address alone.
      m_oNow.result = WithoutAddresses(ResultText());
      // Read before the switches are changed and before another Init, while the flag still
      // describes this run.
      m_oNow.runError = m_oInterpreter.HasRunError();
      // Output() holds what was written past the sink. It is joined on at the end instead of being
      // checked on its own, so stray output from one way of running appears in the comparison of
      // lines, after the logged text.
      m_oNow.lines = WithoutAddresses(m_oNow.lines + Output());  // nothing should bypass the log
    } else {
      // Leaves exception, result and lines empty. RunGroup asserts that compile is empty for the
      // translated run, so this text, the compiler's answer followed by the messages it sent,
      // becomes the failure report.
      m_oNow.compile = compiled + "\n" + announced;
    }
    m_oInterpreter.SetTraceFlag(0);
    // Undoes the Untranslated setting, so code that uses the interpreter after this call finds
    // translation on whichever way was asked for.
    m_oInterpreter.SetTranslation(true);
    // Hands the finished Ending to the caller and leaves m_oNow empty in one step, so late
    // messages cannot reach the copy being compared.
    return std::exchange(m_oNow, Ending());
  }

  // The group's cases three ways each; a known result is checked on the translated run.
  // extra: functions and classes a later table of cases adds to the prelude.
  void RunGroup(Group group, std::span<const Case> cases = kCases, const char* extra = "") {
    // Cases run one after another on the same fixture. A failed EXPECT below lets the loop go on
    // to the next case, so one run can report several differing cases.
    for (const Case& k : cases) {
      // Filtering happens here and not in the tables, which lets one table serve several tests
      // while each case still runs in just one of them.
      if (k.group != group) continue;
      const std::string source =
          std::string(kReviewPrelude) + extra + "Main(; " + kTemporaries + ") {\n" + k.body + "\n}\n";
      // The translated run goes first and serves as the reference. Each of the three calls
      // compiles the same source again, so no run starts from code or globals that an earlier one
      // has already worked on.
      Ending fast = RunOneWay(source, Way::Translated);
      Ending plain = RunOneWay(source, Way::Untranslated);
      Ending traced = RunOneWay(source, Way::Traced);
      // ASSERT returns from RunGroup, so a program that does not compile also stops the remaining
      // cases of the group. Going on would compare empty results with each other and prove
      // nothing. Because of ASSERT this function has to return void.
      ASSERT_EQ(fast.compile, "") << k.what;
      // HX_REVIEW_SHOW=1 prints what each case printed and returned (to read the cases).
      if (getenv("HX_REVIEW_SHOW"))
        printf("-- %s\n%sresult %s%s%s\n", k.what, fast.lines.c_str(), fast.result.c_str(),
               fast.runError ? ", run error" : "", fast.exception.empty() ? "" : (", " + fast.exception).c_str());
      // A message that is neither output nor an error would mean that tracing was still on or that
      // the engine said something the comparison of lines does not cover.
      EXPECT_EQ(fast.other, 0u) << k.what;
      EXPECT_GT(traced.other, 0u) << k.what;
      if (k.expected) {
        // The printed lines are added to the message because many bodies print intermediate values
        // with out(), which show at which step a sum or a map went wrong.
        EXPECT_EQ(fast.result, k.expected) << k.what << "\n" << fast.lines;
      }
      // Pointers avoid copying the collected output, which can be long. They refer to locals of
      // this loop round and are used only within it.
      const std::pair<const Ending*, const char*> others[] = {{&plain, "untranslated"}, {&traced, "traced"}};
      for (const auto& [other, how] : others) {
        // The four fields are checked one by one with EXPECT, so a difference in one does not hide
        // the others. An exception that appears in one way only usually changes the result and the
        // lines too, and seeing all of them side by side tells where the runs parted.
        EXPECT_EQ(fast.exception, other->exception) << k.what << " (" << how << ")";
        EXPECT_EQ(fast.result, other->result) << k.what << " (" << how << ")";
        // The strictest of the comparisons: it covers every printed value, every error text and
        // their order. Cases without an expected result depend on it most, which is why their
        // bodies call out() inside loops.
        EXPECT_EQ(fast.lines, other->lines) << k.what << " (" << how << ")";
        EXPECT_EQ(fast.runError, other->runError) << k.what << " (" << how << ")";
      }
    }
  }

  // The one place where messages gather. Take writes to it and RunOneWay empties it twice per run,
  // after compiling and when returning. It is declared before m_oLog, so it is constructed before
  // and destroyed after the callback that writes into it.
  Ending m_oNow;
  // The lambda captures this, not m_oNow, so it keeps working when RunOneWay exchanges the
  // contents of m_oNow. It is tied to this one fixture object and is reachable by the engine only
  // between SetUp and TearDown.
  MessageLog m_oLog{[this](const char* text) { Take(text); }};
};

// In the case with a key that comes before its turn, 6 is written as \"a\" and \"b\" while 5 is
// still absent, then 5 is written, then 6 as \"c\". Reads interleaved with removals must give a,
// b, c and then nothing: the entries keep their order although the key changes its place in the
// index once 5 arrives.
TEST_F(FastPathReviewTest, MapsKeepTheirEntriesWhateverPartOfTheIndexHoldsAKey) { RunGroup(Group::Maps); }

// Take \"k7\": it is stored as 7 and again as \"again\". The first read gives 7, a removal
// uncovers \"again\", and a second removal leaves nothing, so later reads show \"n,\". Every third
// number is stored twice as well, as i and then -i, and after one removal each of those keys has
// to read -i.
TEST_F(FastPathReviewTest, TextKeysFindTheirEarliestEntry) { RunGroup(Group::TextKeys); }

// In the case of 6000 pairs of maps that refer to each other, s adds m[1], which is i, in every
// round: 0 to 5999 make 17997000. After more cycles are made in a nested run, the last loop adds 0
// + 1 + 2, giving 17997003. A map collected while a temporary still held it would break the sum or
// the final read through m[0].
TEST_F(FastPathReviewTest, MapsFreedOrCollectedUnderRunningSteps) { RunGroup(Group::Freed); }

// The selector case weights each method's number by its position, so one round adds the squares of
// 1 to 11, which is 506. With s = s * 7 + 506 over three rounds this makes 506, 4048 and 28842.
// Two selectors confused with each other would alter the weights and so the total, which a plain
// unweighted sum could not show.
TEST_F(FastPathReviewTest, SendsEndAsTheSingleInstructionsDo) { RunGroup(Group::Sends); }

// The last case can be checked by hand: m[i] is i + 1, so the while loop steps through 0 to 8 and
// adds 1 to 9, which is 45. The for loop then reads up to m[9] and adds 1 to 10, which is 55, and
// i becomes 10 and ends it. Together they make 100.
TEST_F(FastPathReviewTest, LoopsAndSumsEndAsTheSingleInstructionsDo) { RunGroup(Group::Loops); }

// The element write from temporaries proves its key an INTEGER without a monitor and its
// value plain before the add that checks nothing else of them: every other key and value
// it meets (monitored, counted, of other types) and every place the add may put a key
// (inside the direct part, past it across the 32-bit edge, in the hashed index, past the
// direct part while an INTEGER key is hashed) ends as the single instructions end.
const Case kPlainWriteCases[] = {
    {Group::Maps, "written from temporaries: monitored, counted and other values, a monitored key",
     "m = Map(); k = 0; v = 1; s = \"\"; for (i = 0; i < 12; i++) { if (i == 2) Synchronize(v, Byte(1));"
     " if (i == 3) Synchronize(v, Byte(0)); if (i == 4) v = \"t\" + i; if (i == 5) v = m; if (i == 6) v = 2.5;"
     "\n if (i == 7) v = nil; if (i == 8) { v = 8; Synchronize(k, Byte(1)); } if (i == 9) Synchronize(k, Byte(0));"
     " if (i == 10) { k = \"key\"; v = 10; } if (i == 11) k = 11.0; m[k] = v; m[k] = v & 3; m[k] = 6; k = i + 1; }"
     "\n for (i = 0; i < 12; i++) { v = m[i]; if (IsHashTable(v)) v = \"map\"; s = s + show(v); }"
     " return s + show(m[\"key\"]) + show(m[11.0]) + MapHasKey(m, 12);",
     "1,1,1,1,t4,map,2.5,n,8,8,n,n,10,10,0"},
    {Group::Maps, "written from temporaries inside, past and away from the direct part, across INT32_MAX",
     "m = Map(); k = 2147483645; for (i = 0; i < 6; i++) { m[k] = i; m[k] = i + 10; k++; }"
     " k = 1000; m[k] = 1; k = -2147483646; m[k] = 2; k = -2147483645; m[k] = 3; k = 2147483645; m[k] = 4;"
     "\n k = -2147483647; v = 20; m[k] = v; s = \"\"; k = 2147483644; for (i = 0; i < 8; i++) { s = s + show(m[k]); k++; }"
     "\n return s + show(m[1000]) + MapRemoveKey(m, 2147483645) + show(m[2147483645]) + show(m[-2147483646]);",
     "n,0,1,2,3,4,5,3,1,110,5,"},
};

// These programs need only the common prelude. In the second one, six keys from 2147483645 on wrap
// to -2147483646, each written as i and again as i + 10. Later single writes to those keys stay
// hidden behind the first entry. Removing 2147483645 once must therefore show 10, the second
// entry, and not the 4 that was written last; the 1 before it in the expected text is
// MapRemoveKey's own result.
TEST_F(FastPathReviewTest, ElementWritesFromTemporariesCheckOnlyWhatTheyHaveNotProven) {
  RunGroup(Group::Maps, kPlainWriteCases);
}

// Sends of o->m(x op k) with the receiver in a temporary, calls that load their function
// without type tests, element writes that add through the plain-integer add: receivers of
// every kind and class at one site, receivers freed before and inside the method, argument
// counts unlike the declaration, the accumulator's flags and counted values before the
// step, the operators' 32-bit edges, errors raised in the callee, recursion to the stack
// overflow through each step, and maps cleared, emptied and refilled under the add.
const char* const kSendOperandPrelude = R"(
class Acc {
  t;
}
class Acc2 : Acc {
  u;
}
Acc::Acc() { t = 0; return this; }
Acc2::Acc2() { Acc*->Acc(); u = 1; return this; }
Acc::add(x) { t = t + x; return this; }
Acc2::add(x) { t = t - x; return this; }
Acc::val(x) { return x; }
Acc::two(x, y) { if (IsNull(y)) return x; return x + y; }
Acc::none() { return t; }
Acc::sety(x, y) { y = x; return y; }
Acc::setx(x) { x = "text"; return x; }
setx(x) { x = "text"; return x; }
Acc::boom(x) { return x / (x - x); }
Acc::cst(x; c) { c = Constant(); c++; return x; }
Acc::selffree(x) { FreeObject(this); return x; }
Acc::dropg(x) { gacc = nil; t = t + x; return t; }
Acc::deepa(n; o) { o = this; gdepth = n; return o->deepa(n + 1) + 1; }
Acc::deept(n; o, k) { o = this; k = n; gdepth = n; return o->deept(k + 1) + 1; }
Acc::viacb(n; o) { o = this; gdepth = n; if (n % 50 == 49) return Callback("accb") + 1; return o->viacb(n + 1) + 1; }
accb(; o) { o = gacc; return o->viacb(gdepth + 1); }
depthsendop() { return gacc->deepa(0); }
depthsendopt() { return gacc->deept(0); }
sendarg(n; o) { o = gacc; return o->val(n * 3); }
callarg(n) { return first(n - 1); }
Acc::rec0(; o) { o = this; gdepth = gdepth + 1; return o->rec0() + 1; }
depthsend0(; o) { gdepth = 0; o = gacc; return o->rec0(); }
fibr(n) { if (n < 2) return n; return fibr(n - 1) + fibr(n - 2); }
addr(a, b) { return first(a) + first(b); }
depthadd(n) { gdepth = n; return depthadd(n + 1) + depthadd(n + 2); }
viaarg(n; o) { o = gacc; return o->val(n - 1) + o->none(); }
cbsum() { return first(2147483647) + first(1); }
one() { return 1; }
fibcb(n) { if (n < 2) return Callback("one"); return fibcb(n - 1) + fibcb(n - 2); }
Acc::me() { return this; }
Acc::sett(x) { t = x; return this; }
Acc::freeadd(x) { FreeObject(this); t = t + x; return t; }
Acc::addfree(x) { t = t + x; FreeObject(this); t = t + x; return t; }
Acc::addtwice(x, y) { t = t + x; t = t - y; t = t + 1; return t; }
Acc::freeme() { FreeObject(this); return this; }
Acc::arg0(x) { return x; }
idf(x) { return x; }
idcb(x) { Callback("one"); return x; }
idsum(x, y) { return first(x) + first(y); }
Acc::cbsend(n; o) { o = this; if (n <= 0) return Callback("cbsum"); return o->cbsend(n - 1) + o->none(); }
)";

// One table for three tests, split by group. A known result worth following is the one that starts
// -2147483648,34,-2147483642. cbsum adds 2147483647 and 1, which wraps to -2147483648. fibcb(8)
// counts its leaves, each worth 1, and gives 34. cbsend(2) ends in cbsum after two levels, each
// adding o->none(), which is 3, so it returns -2147483642. All three values come back through
// nested runs.
const Case kSendOperandCases[] = {
    {Group::Sends, "o->m(x op k) at one site with receivers of every kind",
     "v = Vector(); v[0] = new Acc(); v[1] = nil; v[2] = 5; v[3] = \"t\"; v[4] = new Acc2(); v[5] = Map();"
     " v[6] = new Plain(); v[7] = 2.5; s = \"\"; for (i = 0; i < 16; i++) { o = v[i % 8]; t = o->val(i * 3);"
     " s = s + show(t); out(s); } return s;",
     nullptr},
    {Group::Sends, "o->m(x op k) with the class changing between rounds and receivers freed before and inside",
     "s = \"\"; for (i = 0; i < 12; i++) { if (i % 3 == 0) o = new Acc(); if (i % 3 == 1) o = new Acc2();"
     " if (i == 8) FreeObject(o); t = o->add(i + 1); s = s + show(o->none()); } out(s); o = new Acc();"
     " for (i = 0; i < 4; i++) { t = o->selffree(i + 1); out(t); } gacc = new Acc(); o = gacc;"
     " for (i = 0; i < 3; i++) { t = o->dropg(i + 5); out(t); } o = nil; return s;",
     nullptr},
    {Group::Sends, "o->m(x op k) with argument counts unlike the declaration",
     "o = new Acc(); s = \"\"; for (i = 0; i < 4; i++) { s = s + show(o->two(i + 1)) + show(o->none(i + 1));"
     " t = o->add(i - 1); s = s + show(o->none()); } return s;",
     nullptr},
    {Group::Sends, "o->m(x op k) and f(x op k) at the 32-bit edges of every operator",
     "o = new Acc(); s = \"\"; k = -2147483647 - 1; for (i = 0; i < 3; i++) { s = s + show(o->val(k / -1))"
     " + show(o->val(k % -1)) + show(o->val(k % 7)) + show(o->val(k / 7)) + show(o->val(k % -7));"
     "\n s = s + show(o->val(k / 0)) + show(o->val(k % 0)) + show(o->val(k - 1)) + show(o->val(k * -1));"
     " s = s + show(o->val(k << 31)) + show(o->val(k >> 33)) + show(o->val(k < 0)) + show(o->val(k == 0));"
     "\n s = s + show(o->val(k & 7)) + show(o->val(k | 1)) + show(o->val(k ^ -1)) + show(first(k % -1));"
     " s = s + show(first(k / -1)) + show(first(k % 0)) + show(callarg(k)); out(s); k = k + 2147483647; }"
     "\n gacc = o; return s + show(sendarg(-2147483647 - 1)) + show(sendarg()) + show(sendarg(\"t\")) + show(sendarg(nil));",
     nullptr},
    {Group::Sends, "o->m(x op k) with x of other types, monitored, type-locked and constant",
     "o = new Acc(); s = \"\"; v = Vector(); v[0] = 2.5; v[1] = \"t\"; v[2] = nil; v[3] = Byte(200); v[4] = 7;"
     " for (i = 0; i < 5; i++) { k = v[i]; t = o->val(k + 1); s = s + show(t); } k = Locked(4);"
     " t = o->val(k + 1); s = s + show(t); k = 3; Synchronize(k, Byte(1)); t = o->val(k + 1); s = s + show(t);"
     " Synchronize(k, Byte(0)); o = 3; t = o->val(o + 1); s = s + show(t); o = new Acc(); k = o; t = o->val(k + 1);"
     "\n s = s + show(t); out(s); k = Constant(); t = o->val(k + 1); return s + show(t);",
     nullptr},
    {Group::Sends, "the accumulator holding a shared text, the receiver or a map before o->m(x op k)",
     "o = new Acc(); s = \"a\"; m = Map(); for (i = 0; i < 6; i++) { s = s + \"b\"; t = o->add(i + 1); s; o->add(i + 2);"
     " o; o->add(i * 2); m; o->add(i - 3); s = s + o->none(); m[i] = o->none(); } return s + m[5];",
     nullptr},
    {Group::Sends, "o->m(x op k) between collections of cycles, and f(x op k) with f no script function",
     "o = new Acc(); s = 0; for (i = 0; i < 3000; i++) { v = Map(); v[0] = v; v[1] = o; t = o->add(i % 3);"
     " s = s + t->none() % 5; } f = IsNull; out(f(i + 1)); f = 4; out(f(i + 1)); f = first; out(f(i + 1));"
     " return s + o->none();",
     nullptr},
    {Group::Sends, "the receiver's cell assigned in the method after a constant or type-locked accumulator",
     "o = new Acc(); for (i = 0; i < 3; i++) { Constant(); t = o->sety(i + 1); out(show(t)); } for (i = 0; i < 3; i++)"
     " { Locked(5); t = o->sety(i + 2); out(show(t)); } return 0;",
     nullptr},
    {Group::Sends, "the argument of f(x op k) and o->m(x op k) assigned a text in the callee, x type-locked",
     "o = new Acc(); k = Locked(4); for (i = 0; i < 3; i++) { t = setx(k + i); out(show(t)); t = o->setx(k + 1);"
     " out(show(t)); t = setx(k + 1); out(show(t)); } return 0;",
     nullptr},
    {Group::Loops, "while loops adding a literal: wrapping sums, the bound being the sum, nested loops, exits",
     "s = 0; i = 0; n = 10; while (i < n) { s = s + 3; i = i + 1; } out(s); out(i); s = 2147483640; i = -5;"
     " while (i < 5) { s = s + 1; i = i + 1; } out(s); s = 5; i = 0; while (i < s) { s = s + 1; i = i + 2; } out(s); out(i);"
     "\n s = 0; for (j = 0; j < 4; j++) { i = 0; while (i < j) { s = s + 10; i = i + 1; } s = s + 1; } out(s);"
     " s = 0; i = 2147483644; while (i < 2147483647) { s = s - 2147483647; i = i + 1; } out(s); out(i);"
     "\n s = 0; i = 0; k = -3; while (i < k) { s = s + 1; i = i + 1; } out(s); s = 1; i = 0; while (i < 3) { s = s + 1; i++; }"
     " out(s); i = 0; while (i < 6) { s = s - 1; i = i + 2; } return s;",
     "1"},
    {Group::Loops, "while loops adding a literal to sums and counters that change type, locked, or meet a collection",
     "s = 0; i = 0; v = Vector(); while (i < 30) { s = s + 1; i = i + 1; if (i == 10) s = 2.5; if (i == 15) s = \"t\";"
     " if (i == 20) s = Locked(1); if (i == 25) i = 25.5; } out(s); out(i); s = 0; i = Locked(0);"
     " while (i < 5) { s = s + 2; i = i + 1; } out(s); out(i);\n for (j = 0; j < 3; j++) { cycles(); s = 0; i = 0;"
     " while (i < 30000) { s = s + 3; i = i + 1; } out(s); m = Map(); m[0] = m; m = nil; } n = 7; s = 0; i = 0;"
     "\n while (i < n) { s = s + 1; i = i + 1; if (i == 3) n = \"x\"; if (i == 4) n = 6; } return s;",
     nullptr},
    {Group::Loops, "the result of an operator on a type-locked temporary stored and then given a text",
     "k = Locked(4); for (i = 0; i < 3; i++) { t = k + 1; t = \"text\"; out(show(t)); s = k * 2; s = 2.5; out(show(s)); }"
     " return 0;",
     nullptr},
    {Group::Sends, "o->m() at one site with receivers of every kind and argument counts unlike the declaration",
     "v = Vector(); v[0] = new Acc(); v[1] = nil; v[2] = 5; v[3] = \"t\"; v[4] = new Acc2(); v[5] = Map();"
     " v[6] = new Plain(); v[7] = 2.5; s = \"\"; for (i = 0; i < 16; i++) { o = v[i % 8]; t = o->none(); s = s + show(t);"
     " if (i == 9) FreeObject(v[0]); t = o->two(); s = s + show(t); t = o->val(); s = s + show(t); out(s); } return s;",
     nullptr},
    {Group::Sends, "recursion through o->m() to the stack overflow, nested from several depths and from Main",
     "gacc = new Acc(); s = \"\"; for (k = 0; k < 5; k++) s = s + padded(k, \"depthsend0\") + \",\"; out(s);"
     " o = gacc; return o->rec0();",
     nullptr},
    {Group::Sends, "return f(a) + f(b) at the 32-bit edges and with results of other types",
     "v = Vector(); v[0] = 2147483647; v[1] = 1; v[2] = -2147483647 - 1; v[3] = -1; v[4] = 2.5; v[5] = \"t\";"
     " v[6] = nil; v[7] = Byte(3); v[8] = Locked(9); v[9] = new Acc(); s = \"\"; for (i = 0; i < 10; i++) {"
     " for (j = 0; j < 10; j++) s = s + show(addr(v[i], v[j])); out(s); s = \"\"; }"
     "\n t = addr(Locked(2147483647), 1); out(show(t)); t = addr(1, Constant()); out(show(t)); t = addr(Constant(), 1);"
     " return show(t) + fibr(20);",
     nullptr},
    {Group::Sends, "recursion through return f(a) + f(b) to the stack overflow, and f(n - k) of other types",
     "out(show(callarg(-2147483647 - 1))); out(show(callarg(2.5))); out(show(callarg(\"t\"))); out(show(callarg(nil)));"
     " out(show(callarg(Byte(0)))); out(show(callarg())); s = padded(3, \"depthadd\"); out(s); return depthadd(0);",
     nullptr},
    {Group::Sends, "return f(a) + f(b) and sends of o->m(n - k) ending nested runs",
     "o = new Acc(); o->add(3); s = \"\"; for (i = 0; i < 3; i++) { s = s + show(Callback(\"cbsum\")) + show(fibcb(i + 8));"
     " s = s + show(o->cbsend(i + 2)); } return s;",
     "-2147483648,34,-2147483642,-2147483648,55,-2147483639,-2147483648,89,-2147483636,"},
    {Group::Sends, "return of the only argument: objects, texts, maps, monitored and constant values, after nested runs",
     "o = new Acc(); s = \"\"; for (i = 0; i < 4; i++) { o = o->me(); t = o->me(); t = nil; o->add(i); t = idf(new Acc());"
     " t = t->add(i); s = s + show(t->none()); t = idf(\"s\" + i); s = s + t; t = idf(Map()); t[i] = i; s = s + show(t[i]); }"
     "\n k = 5; Synchronize(k, Byte(1)); t = idf(k); s = s + show(t); Synchronize(k, Byte(0)); t = idcb(o); s = s + show(t->none());"
     " t = idcb(\"c\" + 1); s = s + t; t = o->arg0(o); s = s + show(t->none()); t = o->arg0(); s = s + show(t);"
     "\n out(s); t = idf(Constant()); out(show(t)); t = idf(Locked(3)); t = \"x\"; out(show(t)); v = new Acc(); t = v->freeme();"
     " out(show(t)); out(show(v)); return show(o->none()) + show(idsum(2147483647, 1)) + show(first(1) + first(2));",
     nullptr},
    {Group::Sends, "members summed in place: other types, the 32-bit edge, constant and locked, the receiver freed",
     "o = new Acc(); s = \"\"; v = Vector(); v[0] = 2147483647; v[1] = \"s\"; v[2] = 2.5; v[3] = nil; v[4] = Byte(250);"
     " v[5] = -2147483647 - 1; v[6] = Locked(4); for (i = 0; i < 7; i++) { o->sett(v[i]); s = s + show(o->addtwice(i + 1, 2))"
     " + show(o->addtwice(7, i)); }\n out(s); t = o->freeadd(3); out(show(t)); o = new Acc(); t = o->addfree(2); out(show(t));"
     " o = new Acc(); o->sett(Constant()); t = o->addtwice(1, 1); return show(t);",
     nullptr},
    {Group::Sends, "a constant accumulator before o->m(x op k)",
     "o = new Acc(); s = 0; for (i = 0; i < 3; i++) { Constant(); o->add(i + 1); s = s + o->none(); out(s); } return s;",
     nullptr},
    {Group::Sends, "a constant accumulator before f(x op k)",
     "s = 0; for (i = 0; i < 3; i++) { Constant(); first(i + 1); s = s + i; out(s); } return s;", nullptr},
    {Group::Sends, "a type-locked accumulator before o->m(x op k) and f(x op k)",
     "o = new Acc(); s = 0; for (i = 0; i < 3; i++) { Locked(5); o->add(i + 1); Locked(6); t = first(i + 1);"
     " Locked(7); o->add(i < 2); s = s + o->none() + t; out(s); } return s;",
     nullptr},
    {Group::Sends, "errors raised inside the method reached by o->m(x op k)",
     "o = new Acc(); s = \"\"; for (i = 0; i < 3; i++) { t = o->boom(i + 1); s = s + show(t); out(s); } o = new Acc2();"
     " t = o->boom(i + 1); out(show(t)); t = o->cst(i + 1); return s + show(t);",
     nullptr},
    // The overflow inside a nested run (padded's Callback) for n an argument and k a
    // temporary, then from Main itself through sends and a built-in.
    {Group::Sends, "recursion through o->m(x op k) to the stack overflow, nested and from Main through a built-in",
     "gacc = new Acc(); o = gacc; out(padded(0, \"depthsendop\")); out(padded(0, \"depthsendopt\"));"
     " return o->viacb(0);",
     nullptr},
    {Group::Sends, "the depth the stack overflow comes at through o->m(x op k), from several starting depths",
     "gacc = new Acc(); s = \"\"; for (k = 0; k < 7; k++) { s = s + padded(k, \"depthsendop\") + \",\";"
     " s = s + padded(k, \"depthsendopt\") + \",\"; } return s;",
     nullptr},
    // The plain-integer add: the direct part's first key, keys below its base, holes left by
    // removal, maps cleared or emptied and refilled from temporaries.
    {Group::Maps, "written from temporaries: holes left by removal, keys below the base, refilled after MapClear",
     "m = Map(); v = 1; for (i = 10; i < 20; i++) { k = i; m[k] = v; v = v + 1; } for (i = 10; i < 20; i += 2) MapRemoveKey(m, i);"
     " for (i = 5; i < 25; i++) { k = i; v = i * 100; m[k] = v; } s = \"\"; for (i = 4; i < 26; i++) s = s + show(m[i]);"
     "\n out(s); MapClear(m); for (i = 30; i > 20; i--) { k = i; v = i; m[k] = v; } k = 0; m[k] = v;"
     " s = \"\"; for (i = 0; i < 32; i++) s = s + show(m[i]); out(s); MapRemoveKey(m, 0); for (i = 21; i < 31; i++) MapRemoveKey(m, i);"
     "\n for (i = 0; i < 5; i++) { k = i; v = i + 1; m[k] = v; m[k] = v * 2; MapRemoveKey(m, i); m[k] = v; }"
     " s = \"\"; for (i = 0; i < 6; i++) s = s + show(m[i]); return s;",
     nullptr},
    {Group::Maps, "nodes freed by removal and by a freed map taken again by writes to another map",
     "m = Map(); n = Map(); for (i = 0; i < 40; i++) { k = i; v = i; m[k] = v; } for (j = 0; j < 3; j++) {"
     " for (i = 0; i < 40; i += 2) MapRemoveKey(m, i); for (i = 0; i < 40; i++) { k = i + 100 * j; v = i * 7; n[k] = v; }"
     "\n for (i = 0; i < 40; i += 2) { k = i; v = i + 1000 * j; m[k] = v; } } s = \"\"; for (i = 0; i < 40; i++) s = s + show(m[i]);"
     " out(s); t = n; n = nil; for (i = 0; i < 10; i++) { k = i + 40; v = i; m[k] = v; } out(show(t[5]) + show(t[205]));"
     "\n t = nil; n = Map(); for (i = 0; i < 60; i++) { k = i; v = i * 3; n[k] = v; } s = \"\";"
     " for (i = 35; i < 60; i++) s = s + show(m[i]) + show(n[i]); return s;",
     "35,105,2036,108,37,111,2038,114,39,117,0,120,1,123,2,126,3,129,4,132,5,135,6,138,7,141,8,144,9,147,"
     "n,150,n,153,n,156,n,159,n,162,n,165,n,168,n,171,n,174,n,177,"},
    {Group::Maps, "maps of plain and counted entries cleared and freed, then refilled from temporaries",
     "m = Map(); for (i = 0; i < 30; i++) { k = i; v = i; m[k] = v; m[\"t\" + i] = \"v\" + i; if (i % 3 == 0) m[k] = new Acc(); }"
     " n = m; MapClear(m); out(show(n[3]) + show(n[\"t3\"])); for (i = 0; i < 30; i++) { k = 29 - i; v = i * 2; m[k] = v; }"
     "\n t = Map(); for (i = 0; i < 20; i++) { k = i; v = i + 7; t[k] = v; } t = nil; n = nil; for (i = 0; i < 40; i++)"
     " { k = i + 30; v = i; m[k] = v; } s = \"\"; for (i = 0; i < 70; i += 3) s = s + show(m[i]); return s;",
     "58,52,46,40,34,28,22,16,10,4,0,3,6,9,12,15,18,21,24,27,30,33,36,39,"},
    {Group::Maps, "written from temporaries into a map whose first key is a text or a double",
     "m = Map(); m[\"a\"] = 1; s = \"\"; for (i = 0; i < 6; i++) { k = i * 3; v = i; m[k] = v; }"
     " n = Map(); n[2.0] = 9; for (i = 0; i < 6; i++) { k = i; v = i + 1; n[k] = v; }"
     " for (i = 0; i < 18; i++) s = s + show(m[i]); for (i = 0; i < 6; i++) s = s + show(n[i]);"
     " return s + show(m[\"a\"]) + show(n[2.0]);",
     nullptr},
};

// The prelude passed here defines Acc, Acc2 and the functions that start recursion. Acc and Acc2
// answer add differently, one adding and one subtracting, so a send that used the method of the
// previous receiver's class would leave a wrong number in t, which the next none() shows.
TEST_F(FastPathReviewTest, SendsOfAnOperandEndAsTheSingleInstructionsDo) {
  RunGroup(Group::Sends, kSendOperandCases, kSendOperandPrelude);
}

// In the loop whose bound is also its sum, s starts at 5 and i at 0; s grows by 1 and i by 2 each
// round, so they meet at 10 and both print 10. A step that read the bound once before the loop
// would stop earlier, at 8 and 6. Other bodies change the type of s, i or n in mid-loop.
TEST_F(FastPathReviewTest, WhileLoopsAndLockedOperandsEndAsTheSingleInstructionsDo) {
  RunGroup(Group::Loops, kSendOperandCases, kSendOperandPrelude);
}

// In the case that reuses freed nodes, the even keys of m are removed and written again with i +
// 1000 * j in each of three rounds, while n takes new entries in between. Key 36 must therefore
// read 2036 at the end and key 35, never removed, still 35. If two live entries shared a node, a
// value from n would turn up in m or the other way round.
TEST_F(FastPathReviewTest, PlainIntegerAddsKeepTheMapsEntries) {
  RunGroup(Group::Maps, kSendOperandCases, kSendOperandPrelude);
}

// Generated programs of the shapes above: rounds of sends of o->m(x op k) and o->m() to
// receivers that change kind, calls of f(x op k), return f(a) + f(b), operators on the
// 32-bit edges and element writes and removals from temporaries, in random order.
class StepProgramGenerator {
 public:
  // The multiplication wraps modulo 2 to the 32nd and spreads neighbouring seeds far apart, so
  // seeds 1, 2 and 3 do not begin with similar draws. The + 1 keeps seed 0 from producing a zero
  // state, which the generator in Below could never leave. One seed gives one program within a
  // build, so a failure can be repeated.
  explicit StepProgramGenerator(uint32_t seed) : m_uState(seed * 2654435761u + 1) {}

  // Writes Main's body: fixed objects, random starting values, then a loop of five rounds around 6
  // to 15 random statements. The statements are drawn once and repeated each round, so the same
  // send or call site is met five times with changed receivers and operand types, which a straight
  // run of statements would not do.
  std::string Body() {
    // The six slots hold two classes, nil, an integer, the map and, in slot 5, the same object as
    // in slot 0. Statement picks o from them modulo 6. Because slots 0 and 5 share an object, a
    // sum changed through one is seen through the other. gacc is a separate object for the prelude
    // functions that need a receiver of their own.
    std::string body = "gacc = new Acc(); m = Map(); v = Vector(); v[0] = new Acc(); v[1] = new Acc2(); v[2] = nil;"
                       " v[3] = 5; v[4] = m; v[5] = v[0]; o = v[0]; s = \"\";\n";
    // The start is a piece of script source, so an entry such as \"nil\" or \"Byte(7)\" is
    // evaluated by the program. i gets a value too, but the loop sets it to 0 before the first
    // statement reads it.
    for (const char* x : {"i", "j", "k", "n"}) body += std::string(x) + " = " + Pick(kStarts) + ";\n";
    // Ends after five rounds because no statement assigns i: Target chooses among j, k and n only.
    body += "for (i = 0; i < 5; i++) {\n";
    // Below(10) gives 0 to 9, so there are 6 to 15 statements. Drawing the number first also
    // shifts all later draws, so it is part of what a seed decides.
    int statements = 6 + static_cast<int>(Below(10));
    for (int q = 0; q < statements; ++q) body += " " + Statement() + "\n";
    // s is printed and emptied each round, so a difference is reported in the round where it arose
    // and the text stays short. The return shows the values that outlive the loop. t may never
    // have been assigned; show then gives \"n,\".
    body += " out(s); s = \"\"; }\nreturn show(t) + show(o) + show(j) + show(k) + show(n);";
    return body;
  }

 private:
  // Source texts for starting values: both ends of 32 bits, small numbers, a double, a text, nil
  // and a byte. The smallest integer is written as -2147483647 - 1 because 2147483648 alone is
  // outside the range before the minus applies. 46341 leaves the range under multiplication too:
  // times the literal 65536 it is 3037003776, above 2147483647.
  static constexpr const char* kStarts[] = {"0", "1", "-1", "2147483647", "-2147483647 - 1", "46341", "2.5",
                                            "\"t\"", "nil", "Byte(7)", "-7"};
  // Each may be joined with every start and every literal. Thus / and % meet 0 and also -1, with
  // the smallest integer on the left, and arithmetic operators meet text and nil. Such operations
  // may raise errors; the runs then have to raise the same ones in the same order.
  static constexpr const char* kOperators[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>", "<", "=="};
  // Right-hand operands only, so they become constants in the compiled program. 31 and 33 lie on
  // either side of the 32-bit width for the shifts, 0 and -1 are the special divisors, and
  // 2147483647 makes sums and products wrap.
  static constexpr const char* kLiterals[] = {"0", "1", "-1", "7", "-7", "31", "33", "2147483647", "65536", "3"};
  // The order counts: Target picks from the first three, so i has to stay last. Moving it forward
  // would let a random statement assign the loop counter, and the program might never end.
  static constexpr const char* kTemps[] = {"j", "k", "n", "i"};

  // A 32-bit xorshift step with the shifts 13, 17 and 5, followed by a remainder. The result lies
  // in 0 to n - 1, and n must not be 0. A state that is not zero never becomes zero. Every choice
  // in the generator comes through here, so adding or removing one draw changes the rest of the
  // program for every seed.
  uint32_t Below(uint32_t n) {
    m_uState ^= m_uState << 13;
    m_uState ^= m_uState >> 17;
    m_uState ^= m_uState << 5;
    return m_uState % n;
  }
  // Taking the array by reference lets the compiler deduce N, so a table can grow without a count
  // to keep in step. The choice is uniform apart from the tiny bias of the remainder in Below.
  template <size_t N>
  const char* Pick(const char* const (&from)[N]) { return from[Below(N)]; }
  // x op k, x a temporary (j, k or n; i only read)
  std::string Operand() { return std::string(Pick(kTemps)) + " " + Pick(kOperators) + " " + Pick(kLiterals); }
  // The 3 leaves out the last entry of kTemps, the loop counter. j, k and n can change value and
  // type from one round to the next, which is how a site that saw integers comes to meet a text or
  // a double.
  std::string Target() { return kTemps[Below(3)]; }

  // Returns one complete line of script, chosen evenly from fourteen kinds. Most kinds add what
  // they obtained to s through show, so a wrong value becomes visible in the same round; the
  // others change state that a later statement or the final return reveals. Each line is valid for
  // whatever types the temporaries hold, though it may raise an error.
  std::string Statement() {
    switch (Below(14)) {
      // val returns its argument unchanged, so the operator's result passes through the send and
      // is shown as it arrived, whatever its type.
      case 0: return "t = o->val(" + Operand() + "); s = s + show(t);";
      // The send's result is dropped on purpose of shape: the line is a bare statement, unlike the
      // assignment in the case above. Its effect stays in the receiver's member and shows up when
      // none() is called on the same object.
      case 1: return "o->add(" + Operand() + ");";
      case 2: return "t = o->none(); s = s + show(t);";
      // two is declared with two parameters and gets one. The missing y is nil, so the method
      // returns x; a stale value left in that cell would be added to x and show at once.
      case 3: return "s = s + show(o->two(" + Operand() + "));";
      case 4: return "t = first(" + Operand() + "); s = s + show(t);";
      // Both arguments are drawn independently and may be the same temporary. addr passes each
      // through first and adds the results, so text, nil and double meet in an addition that
      // follows two returns.
      case 5: return "t = addr(" + std::string(Pick(kTemps)) + ", " + Pick(kTemps) + "); s = s + show(t);";
      // A NIL key ends the run with an exception: most programs should go on.
      case 6: {
        // The name is drawn once and used twice, so the test and the key are the same temporary.
        // Two separate draws would test one name and index with another.
        std::string x = Pick(kTemps);
        return "if (!IsNull(" + x + ")) m[" + x + "] = " + Pick(kTemps) + ";";
      }
      case 7: {
        // As above, but the value comes from an operator, so key and operand may be one and the
        // same temporary, as in m[k] = k + 1.
        std::string x = Pick(kTemps);
        return "if (!IsNull(" + x + ")) m[" + x + "] = " + Operand() + ";";
      }
      case 8: {
        // Reads through whatever key type the temporary holds. Since writes to an equal key do not
        // replace the first entry, the value shown is the earliest one still present.
        std::string x = Pick(kTemps);
        return "if (!IsNull(" + x + ")) s = s + show(m[" + x + "]);";
      }
      case 9: {
        // Removal only of a key that is present; it uncovers a later equal entry or leaves a hole,
        // which the reads and writes of the next rounds then meet.
        std::string x = Pick(kTemps);
        return "if (MapHasKey(m, " + x + ")) MapRemoveKey(m, " + x + ");";
      }
      // The result may replace the very operand it was computed from, as in k = k * 65536, and
      // repeats each round, so values can drift to the 32-bit edge and past it.
      case 10: return Target() + " = " + Operand() + ";";
      // In the loop i runs from 0 to 4. With an offset of 2 the rounds pick slots 2, 3, 4, 5 and
      // 0: nil, 5, the map and the first object twice. Every send written after this line thus
      // meets a different kind of receiver in nearly every round.
      case 11: return "o = v[(i + " + std::to_string(Below(6)) + ") % 6];";
      // viaarg ignores the current o. It sends to gacc from inside a function, with its own
      // argument minus 1, so this send works whatever kind of value o holds in Main.
      case 12: return "t = viaarg(" + Operand() + "); s = s + show(t);";
      // Draw 13, the last of the fourteen. It brings a temporary back to a start value, so a
      // program whose values have all turned into texts or nil returns to integers in the next
      // round.
      default: return Target() + " = " + Pick(kStarts) + ";";
    }
  }

  // The whole state of the generator. It must not be 0; for the seeds 1 to 120 used here the
  // constructor never yields 0.
  uint32_t m_uState;
};

TEST_F(FastPathReviewTest, GeneratedStepProgramsEndAsTheSingleInstructionsDo) {
  // A deque keeps its elements in place when it grows at the end. A vector would move its strings
  // on growth, and the c_str() pointers already stored in cases could then dangle, above all for
  // short strings held inside the string object.
  std::deque<std::string> bodies;  // the cases point into these
  std::vector<Case> cases;
  // A fixed range of seeds: the programs are the same on each run of one build, and a failing one
  // can be found again.
  for (uint32_t seed = 1; seed <= 120; ++seed) {
    bodies.push_back(StepProgramGenerator(seed).Body());
    // The body also serves as the description, so a failure prints the whole program. The group is
    // merely a tag that has to match the one passed to RunGroup below. No result is known in
    // advance, hence null.
    cases.push_back({Group::Loops, bodies.back().c_str(), bodies.back().c_str(), nullptr});
  }
  // Called once for all programs after the table is complete. The prelude is needed because the
  // generated lines call first, addr and viaarg and create Acc and Acc2.
  RunGroup(Group::Loops, cases, kSendOperandPrelude);
}

// More send and call sites than a step's site byte numbers, and a selector whose literal
// number is past the step's literal byte: the steps past them are the bytecode's.
TEST_F(FastPathReviewTest, SendsAndCallsPastTheSitesAStepCanNumberEndAlike) {
  // A single function with 600 sends and 300 calls, written out instead of looped so that each has
  // a site of its own. The three outer rounds make every site run again after its first use.
  std::string many = "o = new Acc(); s = 0; for (i = 0; i < 3; i++) {\n";
  // Each round of this loop writes one val send, one none send and one call of first. none() adds
  // 0, as nothing calls add. The sum is therefore twice the sum of i + q: 3 * 44850 for q plus 300
  // * 3 for i makes 135450, doubled 270900.
  for (int q = 0; q < 300; ++q)
    many += " s = s + o->val(i + " + std::to_string(q) + ") + o->none(); s = s + first(i + " + std::to_string(q) + ");\n";
  many += "}\nreturn s;";
  std::string late = "o = new Acc(); s = 0;\n";
  // Each value differs from the others, so 280 separate literals come before the first use of two,
  // add and none in the body. Repeating one number would not push the selectors' literal numbers
  // up.
  for (int q = 0; q < 280; ++q) late += " t = " + std::to_string(5000 + q) + ";\n";
  // t keeps the last of the assigned numbers, 5279, and is added in each round, so the sum also
  // shows that the long run of assignments was carried out to its end.
  late += "for (i = 0; i < 3; i++) { s = s + o->two(i + 1); o->add(i - 1); s = s + o->none() + t; }\nreturn s;";
  // many: twice the sum of i + q over three rounds; late: 2 + 3 + 4, the sums -1, -1, 0
  // and 5279 three times.
  // Near the compiler's 64 KB of code per function: offsets at the top of a step's 16
  // bits, in the caller and in the method.
  std::string huge = "o = new Acc(); s = 0; for (i = 0; i < 2; i++) {\n";
  // Over 1300 lines q % 50 passes through 0 to 49 twenty-six times and sums to 31850. With i = 0
  // the lines add 31850 - 1300 = 30550, with i = 1 they add 31850 + 1300 = 33150, together 63700.
  // Small, repeating numbers keep the literals few while the code grows long.
  for (int q = 0; q < 1300; ++q) huge += " s = s + o->val(i + " + std::to_string(q % 50) + ") + first(i - 1);\n";
  // After the long loop come sends to a method that is itself long. big(x) returns 1300 * (x + 1 +
  // x - 1) = 2600 * x, so x = 1, 2, 3 adds 15600, and first adds 6 more. With the 63700 from above
  // this gives 79306.
  huge += "}\nfor (i = 0; i < 3; i++) s = s + o->big(i + 1) + first(i + 1);\nreturn s;";
  // The method is appended to the prelude because the class Acc has to be declared before a method
  // is defined for it. o = this puts the receiver into a temporary, which gives the sends in the
  // method the same form as those in Main.
  std::string bigMethod = std::string(kSendOperandPrelude) + "Acc::big(x; o, s) { o = this; s = 0;\n";
  for (int q = 0; q < 1300; ++q) bigMethod += " s = s + o->val(x + 1) + first(x - 1);\n";
  bigMethod += " return s; }\n";
  // The table borrows from many, late and huge, so none of these strings may be changed from here
  // on. The first and third results are worked out in advance; the second relies on the comparison
  // of the three runs.
  const Case cases[] = {{Group::Sends, "600 send sites and 300 call sites in one function", many.c_str(), "270900"},
                        {Group::Sends, "sends whose selector is the 281st literal", late.c_str(), nullptr},
                        {Group::Sends, "sends and calls in a caller and a method of nearly 64 KB", huge.c_str(), "79306"}};
  // bigMethod is the extra text for all three programs, though only the third calls big. It
  // already contains the send-operand prelude, so that must not be passed again.
  RunGroup(Group::Sends, cases, bigMethod.c_str());
}

// Generated recursive functions and methods that call each other through f(n - k),
// o->m(n op k), return f(a) + f(b), return n and nested runs, some deep enough for the
// stack overflow: the frame paths of every call and return step.
TEST_F(FastPathReviewTest, GeneratedRecursionEndsAsTheSingleInstructionsDo) {
  // A constant start makes the same sequence of draws each time. The state runs on from one
  // program to the next, so changing one draw alters all programs after it, not just the one being
  // edited.
  uint32_t state = 12345;
  // A linear congruential step modulo 2 to the 32nd. The low bits of such a sequence repeat after
  // very few steps, the lowest one simply alternating, so the remainder is taken from the state
  // shifted right by 8. n must not be 0; the result lies in 0 to n - 1.
  auto below = [&state](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  // Factors for the value at the bottom of the recursion. The large ones bring the leaves near or
  // past 32 bits, so that sums on the way back up wrap; -1 and 1 keep other programs in small
  // numbers with changing sign.
  const char* const multipliers[] = {"1", "-1", "2147483647", "65537", "3"};
  // Twenty programs with small arguments, then four with a very large one. Each gets its own
  // functions and is compared before the next is written.
  for (int program = 0; program < 24; ++program) {
    // Starts afresh for each program, so names g1 to g3 are defined only once per source. cbg is
    // the target of the nested runs in the third function shape.
    std::string prelude = "cbg() { return 7; }\n";
    // Three functions that call each other in a ring, each with a shape drawn on its own, so one
    // recursion passes through different forms of call and return.
    for (int f = 1; f <= 3; ++f) {
      std::string name = "g" + std::to_string(f);
      // For f = 1, 2, 3 other is g2, g3, g1 and third is g3, g1, g2. Neither is ever the function
      // itself, so each level of the recursion changes function and with it the frame's shape. The
      // functions refer to ones defined further down.
      std::string other = "g" + std::to_string(f % 3 + 1), third = "g" + std::to_string((f + 1) % 3 + 1);
      // The decrements lie between 1 and 3. Since every recursive call subtracts at least 1, the
      // argument falls until the base case catches it.
      std::string k1 = std::to_string(1 + below(3)), k2 = std::to_string(1 + below(3));
      // The first statement of each function. The limit lies between 1 and 3, and because the
      // argument always falls, this return ends every branch. Without it, even the programs with
      // small arguments would run into the stack overflow.
      std::string base = "if (n < " + std::to_string(1 + below(3)) + ") return n * " + multipliers[below(5)] + "; ";
      // Five shapes: the sum of two calls, a send plus a call, a nested run on some levels, a
      // result tested in a temporary, and a call used as an argument. They share the base case, so
      // any mixture of them ends.
      switch (below(5)) {
        case 0: prelude += name + "(n) { " + base + "return " + other + "(n - " + k1 + ") + " + third + "(n - " + k2 + "); }\n"; break;
        // Goes through the method via, so a level of this shape adds a method frame between two
        // function frames. o is a temporary holding gacc, as the send takes its receiver from a
        // temporary.
        case 1: prelude += name + "(n; o) { " + base + "o = gacc; return o->via(n - " + k1 + ") + " + other + "(n - " + k2 + "); }\n"; break;
        // On every fourth value of n the function first starts a nested run, then goes on
        // recursing. Returns above that point thus come after other code has run, and those below
        // it before.
        case 2: prelude += name + "(n) { " + base + "if (n % 4 == 0) return Callback(\"cbg\") + " + other + "(n - " + k1 + "); return " + other + "(n - " + k2 + "); }\n"; break;
        // Which of two returns is taken depends on the value that came back, so a wrong result in
        // the depth also changes the path taken from there on. A negative odd t counts as true as
        // well, its remainder being -1.
        case 3: prelude += name + "(n; t) { " + base + "t = " + other + "(n - " + k1 + "); if (t % 2) return n; return t + first(n); }\n"; break;
        // The result of one call is at once the argument of the next and then a summand, so it
        // never rests in a named temporary.
        default: prelude += name + "(n) { " + base + "return first(" + other + "(n - " + k1 + ")) + n; }\n"; break;
      }
    }
    // Closes the circle from methods back to functions. It is written for every program, used or
    // not, and its target may be the very function that sent the message.
    prelude += "Acc::via(n) { return g" + std::to_string(1 + below(3)) + "(n); }\n";
    // The last programs recurse in a line deep enough for the stack overflow.
    std::string start = program >= 20 ? "100000" : "i * 2 + " + std::to_string(below(4));
    // Seven rounds, each printed on its own. Normal programs start from at most 6 * 2 + 3 = 15,
    // which keeps shapes with two calls per level small. The deep ones start at 100000, so none of
    // them comes near its base case in a small stack.
    std::string body = "gacc = new Acc(); s = \"\"; for (i = 0; i < 7; i++) { s = s + show(g1(" + start +
                       ")); out(s); } return s;";
    // Taken before the long common prelude is put in front, so a failure shows only the functions
    // made for this program, preceded by its number.
    std::string what = "recursion " + std::to_string(program) + ":\n" + prelude;
    // A table of one case, because every program has its own prelude and RunGroup takes one
    // prelude per call. The pointers refer to strings of this loop round, and the call ends before
    // they do.
    const Case cases[] = {{Group::Sends, what.c_str(), body.c_str(), nullptr}};
    // Acc has to be declared before Acc::via, so the common part goes in front. The string is
    // rebuilt here; its c_str() is taken only afterwards, in the call.
    prelude = kSendOperandPrelude + prelude;
    RunGroup(Group::Sends, cases, prelude.c_str());
  }
}


// ---------------------------------------------------------------------------------------
// The later steps: `"k" + i` made at once, `if (n < k) return n;` as one step, `return
// this` moving the receiver into the result cell, and loops whose whole body is an element
// write `m[i] = v` or a read added into a temporary `s = s + m[i]` running their loop step
// themselves. Each is met with what its checks must turn away: operands of other types and
// flags, the 32-bit edges, argument counts unlike the declaration, receivers freed or of
// another class, frames laid by a built-in, errors in the callee, recursion to the stack
// overflow, maps that are no map or change under the loop.
const char* const kLaterPrelude = R"(
ltr(n) { if (n < 2) return n; return ltr(n - 1) + ltr(n - 2); }
ltmax(n) { if (n < 2147483647) return n; return -1; }
ltmin(n) { if (n < -2147483647) return n; return -2; }
ltzero(n) { if (n < 0) return n; return -3; }
ltm1(n) { if (n < -1) return n; return -4; }
lttwo(n, q) { if (n < 2) return n; return q; }
ltsecond(n, q) { if (q < 2) return q; return n; }
lttemp(n; t) { if (n < 2) return n; t = n; return t; }
ltelse(n) { if (n < 5) return n; else return n * 2; }
ltwhile(n) { while (n < 5) return n; return -n; }
ltblock(n) { if (n < 5) { return n; } return 9; }
ltset(n) { if (n < 5) return n; n = "big"; return n; }
ltnone(n) { if (n < 3) return n; }
ltdeep(n) { if (n < -1000) return n; gdepth = n; return ltdeep(n + 1) + 0; }
ltdeepstart() { return ltdeep(0); }
ltcb(n) { if (n < 2) return n; return Callback("ltcbin") + ltcb(n - 1); }
ltcbin() { return ltr(6); }
ltboom(n) { if (n < 1) return n; return n / 0; }
ltall(x) { return show(ltmax(x)) + show(ltmin(x)) + show(ltzero(x)) + show(ltm1(x)) + show(lttemp(x)) + show(ltelse(x))
  + show(ltwhile(x)) + show(ltblock(x)) + show(ltset(x)) + show(ltnone(x)) + show(lttwo(x, 7)) + show(ltsecond(7, x)); }

class Rt {
  a;
  h;
}
class Rt2 : Rt {
  b;
}
Rt::Rt() { a = 0; h = nil; return this; }
Rt2::Rt2() { Rt*->Rt(); b = 1; return this; }
Rt::me() { return this; }
Rt2::me() { b = b + 1; return this; }
Rt2::getb() { return b; }
Rt::add(x) { a = a + x; return this; }
Rt::add2(x, y) { a = a + x * 10 + y; return this; }
Rt::tmp(x; p, q) { p = x; q = "t" + x; h = q; a = a + p; return this; }
Rt::accobj(x) { x; return this; }
Rt::acctext() { h = "h" + a; h; return this; }
Rt::get() { return a; }
Rt::geth() { return h; }
Rt::hold(x) { h = x; return this; }
Rt::down(n) { gdepth = n; this->down(n + 1); return this; }
Rt::downa(n, x, y) { gdepth = n; this->downa(n + 1, x, y); return this; }
Rt::cbme() { Callback("rtcb"); return this; }
Rt::freeg() { FreeObject(grt); return this; }
Rt::dropg() { grt = nil; a = a + 1; return this; }
Rt::boom(x) { a = x / 0; return this; }
Rt::cst() { a = Constant(); a++; return this; }
rtcb() { return grt->me(); }
rtnew(; o) { o = new Rt(); return o->add(3); }
rtdeep() { return grt->down(0); }
elrecstart() { return elrec(0); }
elrecrstart() { return elrecr(0); }
elrecwstart() { return elrecw(0); }
crecstart() { return crec(0); }
rtdeepa() { return grt->downa(0, 1, 2); }
rtshow(o) { if (IsNull(o)) return "n,"; if (IsNumber(o)) return "" + o + ","; return "" + o->get() + ","; }

elw(; m, i) { m = Map(); for (i = 0; i < 5; i++) m[i] = 1; }
elrec(n; m, i) { m = Map(); for (i = 0; i < 2; i++) m[i] = n; gdepth = n; return elrec(n + 1) + m[1]; }
elrecr(n; m, i, s) { m = Map(); m[0] = n; m[1] = 1; s = 0; for (i = 0; i < 2; i++) s = s + m[i]; gdepth = n; return elrecr(n + 1) + s; }
elrecw(n; m, i) { m = Map(); i = 0; while (i < 2) { m[i] = n; i++; } gdepth = n; return elrecw(n + 1) + m[1]; }
crec(n; t) { t = "k" + n; gdepth = n; return crec(n + 1) + 0; }
Rt::lt(n) { if (n < 2) return n; return 5; }
Rt::ltz() { if (this < 2) return this; return 6; }
elr(; m, i, s) { m = Map(); m[0] = 1; m[1] = 2; s = 0; for (i = 0; i < 2; i++) s = s + m[i]; }
elwhile(; m, i) { m = Map(); i = 0; while (i < 4) { m[i] = 7; i++; } }
concat(x) { return "c" + x; }
concatt(x; t) { t = x; return "c" + t; }
)";

// The texts of several lengths (UTF-8 among them) that `"k" + i` meets, each with
// integers at the 32-bit edges and then appended to, copied and appended to again.
std::string ConcatenationBody() {
  // The eight integers give decimal texts of 1, 2, 3, 10 and 11 characters, sign included. The
  // outer loop puts each of them behind every literal, so the length of the joined text varies
  // independently on both sides.
  std::string body = "v = Vector(); v[0] = 0; v[1] = -1; v[2] = 2147483647; v[3] = -2147483647 - 1; v[4] = 7;"
                     " v[5] = -10; v[6] = 1000000000; v[7] = 99; s = 0;\nfor (j = 0; j < 8; j++) { i = v[j];\n";
  // Only plain characters that need no escaping in a script literal. Its 36 different characters
  // make a text that was copied short, shifted or overwritten visible in the output.
  const char* const pattern = "abcdefghijklmnopqrstuvwxyz0123456789";
  // From the empty literal to 120 characters, mostly in runs of neighbouring lengths, so that a
  // limit within a run is met from both sides. Longer literals repeat the pattern through c % 36.
  for (int length : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 33, 63, 64, 87, 99, 100, 101, 107, 120}) {
    std::string literal;
    for (int c = 0; c < length; ++c) literal += pattern[c % 36];
    // k is a second holder of the text before t grows. Printing both afterwards shows that the
    // append changed t alone. For length 3 and i = -10, k has to stay \"abc-10\" while t becomes
    // \"abc-10!\", which adds 7 to s.
    body += " t = \"" + literal + "\" + i; out(t); k = t; t = t + \"!\"; out(k); out(t); s = s + StringLength(t);\n";
  }
  // Characters of two and three bytes, alone and beside plain letters. The last literal is split
  // in two because a hexadecimal escape takes every hex digit that follows: unsplit, the b would
  // become part of the escape. Here i is appended twice, so the second addition starts from a
  // joined text and no longer from a literal.
  for (const char* utf8 : {"\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE2\x82\xAC" "uro", "a\xC3\xA9" "b"})
    body += std::string(" t = \"") + utf8 + "\" + i; out(t); t = t + i; out(t); s = s + StringLength(t);\n";
  // The sum of all lengths is returned, so a length that disagrees with the printed characters
  // shows even when the output looks the same.
  body += "}\nreturn s;";
  return body;
}

// Split among three tests by group. Among the known results, ltr(20) is the Fibonacci number 6765,
// reached only when each small argument comes back unchanged. The loop from 2147483645 runs while
// i > 0: three rounds, then the counter wraps to -2147483648 and ends it. Many bodies take
// operands from a vector, so a single site in the loop meets integers first and then other types.
const Case kLaterCases[] = {
    // "k" + i: other operand types and flags, the result kept, grown, used as a key.
    {Group::TextKeys, "\"k\" + i with i of other types, flagged, monitored",
     "v = Vector(); v[0] = DWORD(7); v[1] = Byte(7); v[2] = 2.5; v[3] = \"t\"; v[4] = nil; v[5] = new Plain(); v[6] = Map();"
     " v[7] = Locked(7); v[8] = DWORD(4294967295); v[9] = -0.0; s = \"\"; for (j = 0; j < 10; j++) { i = v[j]; t = \"k\" + i;"
     " if (IsString(t)) out(t); else out(show(t)); }\n i = Locked(-5); t = \"k\" + i; out(t); i = 5; Synchronize(i, Byte(1));"
     " t = \"k\" + i; out(t); Synchronize(i, Byte(0)); t = \"k\" + i; out(t); i = Constant(); t = \"k\" + i; out(t);"
     " out(IsConstant(t)); return t;",
     nullptr},
    {Group::TextKeys, "\"k\" + i after a constant or type-locked accumulator",
     "i = 3; Locked(5); t = \"k\" + i; out(t); t = 4; out(show(t)); Constant(); t = \"k\" + i; out(t); out(IsConstant(t));"
     " t = \"x\"; out(t); return t;",
     nullptr},
    {Group::TextKeys, "\"k\" + i kept, copied, changed in place and used as keys",
     "m = Map(); for (i = -3; i < 40; i++) { m[\"k\" + i] = i; t = \"k\" + i; m[t] = i * 2; } bad = 0;"
     " for (i = -3; i < 40; i++) if (m[\"k\" + i] != i * 2) bad++; out(bad); i = 7; t = \"k\" + i; k = t; StringConcat(t, \"z\");"
     " out(t); out(k); out(show(m[t])); out(show(m[k])); t = \"k\" + i; t[0] = 113; out(t); out(show(m[\"k\" + i]));"
     "\n MapRemoveKey(m, \"k\" + i); out(show(m[\"k7\"])); out(MapHasKey(m, \"k\" + 8)); k = \"k\" + i; m[k] = \"again\";"
     " k = k + \"x\"; out(show(m[\"k7\"])); out(show(m[k])); t = ToUpper(\"k\" + i); out(t); return \"k\" + i;",
     "k7"},
    {Group::TextKeys, "\"k\" + i as an argument, compared, summed, returned, stored into i itself",
     "s = \"\"; for (i = 2147483645; i > 0; i++) { s = s + (\"k\" + i); out(concat(i)); out(concatt(i)); out(first(\"k\" + i));"
     " if (\"k\" + i == \"k2147483646\") out(\"equal\"); } out(s); out(i); i = \"k\" + i; out(i); i = \"k\" + i; out(show(i));"
     " i = 5; t = Vector(); t[0] = \"k\" + i; t[1] = \"k\" + i + i; out(t[0] + t[1]); return concat(-2147483647 - 1);",
     "c-2147483648"},
    {Group::TextKeys, "\"k\" + i in a loop of a million made and dropped, and under collections",
     "m = Map(); t = \"\"; for (i = 0; i < 200000; i++) { t = \"k\" + i; if (i % 50000 == 0) { m[t] = i; Callback(\"cycles\"); } }"
     " out(t); out(m[\"k150000\"]); return show(m[\"k\" + 50000]);",
     "50000,"},
    // if (n < k) return n: arguments of every kind, the literal at the edges, counts unlike
    // the declaration, frames laid by a built-in, errors, recursion to the overflow.
    {Group::Sends, "if (n < k) return n with arguments of every kind and the literal at the edges",
     "v = Vector(); v[0] = 0; v[1] = 1; v[2] = 2; v[3] = -1; v[4] = 2147483647; v[5] = -2147483647 - 1; v[6] = -2147483647;"
     " v[7] = 2147483646; v[8] = DWORD(1); v[9] = Byte(1); v[10] = 1.5; v[11] = \"t\"; v[12] = nil; v[13] = Locked(1);"
     " v[14] = new Plain(); v[15] = DWORD(4294967295); v[16] = -2; v[17] = 4; v[18] = 5;\n for (j = 0; j < 19; j++) {"
     " i = v[j]; out(ltall(i)); } i = 3; Synchronize(i, Byte(1)); out(ltall(i)); Synchronize(i, Byte(0));"
     " t = Locked(1); t = ltmax(t); t = \"now text\"; out(t); return ltr(20);",
     "6765"},
    {Group::Sends, "if (n < k) return n called with too few and too many arguments and through f(x op k)",
     "s = \"\"; for (i = -2; i < 4; i++) { s = s + show(ltmax(i + 0)) + show(ltzero(i - 1)) + show(ltr(i * 3));"
     " s = s + show(ltmax(i, 9)) + show(ltr(i, 1)) + show(lttwo(i)) + show(ltsecond(i)); out(s); s = \"\"; }"
     " out(show(ltmax())); out(show(ltzero())); out(show(ltr())); t = ltr(i + 2147483647); return show(t);",
     nullptr},
    {Group::Sends, "if (n < k) return n in nested runs, after errors in the callee, with a constant argument",
     "s = 0; for (i = 0; i < 6; i++) { s = s + ltcb(i); out(s); t = ltboom(i); out(show(t)); t = Callback(\"ltcbin\");"
     " s = s + t; } out(s); out(ltdeepstart() + 1); out(\"unreached\"); return s;",
     nullptr},
    {Group::Sends, "if (n < k) return n: the stack overflow's depth from several starting depths",
     "s = \"\"; for (k = 0; k < 6; k++) s = s + padded(k, \"ltdeepstart\") + \",\"; out(s); out(ltmax(Constant()));"
     " return s;",
     nullptr},
    // return this: by hand, through Callback, from constructors, with arguments.
    {Group::Sends, "return this with argument counts unlike the declaration and chains of sends",
     "o = new Rt(); s = \"\"; for (i = 0; i < 4; i++) { t = o->me()->add(i)->add2(i, 1)->me(); s = s + rtshow(t);"
     " t = o->add(); s = s + rtshow(t); t = o->add(1, 2); s = s + rtshow(t); t = o->add2(3); s = s + rtshow(t);"
     " t = o->me(5); s = s + rtshow(t); t = o->me(5, 6); s = s + rtshow(t); t = o->tmp(i); s = s + rtshow(t); out(s); s = \"\"; }"
     "\n return rtshow(o) + o->geth();",
     nullptr},
    {Group::Sends, "return this from constructors, base constructors and other classes at one site",
     "s = \"\"; for (i = 0; i < 6; i++) { if (i % 2) o = new Rt2(); else o = new Rt(); t = o->me(); t = t->me(); t = o->add(i);"
     " s = s + rtshow(t) + rtshow(rtnew()); if (i % 2) s = s + t->getb() + \",\"; o = nil; t = nil; } for (i = 0; i < 3000; i++)"
     " { o = new Rt(); v = o->hold(Map()); v->geth()[0] = o; } Callback(\"cycles\"); return s + rtshow(o);",
     nullptr},
    {Group::Sends, "return this after an accumulator holding counted values, from nested runs, by name",
     "o = new Rt(); grt = o; s = \"\"; for (i = 0; i < 3; i++) { t = o->accobj(new Rt()); s = s + rtshow(t);"
     " t = o->accobj(\"s\" + i); s = s + rtshow(t); t = o->accobj(Map()); s = s + rtshow(t); t = o->acctext();"
     " s = s + rtshow(t) + t->geth(); t = o->cbme(); s = s + rtshow(t); t = Callback(\"rtcb\"); s = s + rtshow(t); }"
     "\n out(s); t = Callback(\"Rt::me\"); out(show(t)); return s;",
     nullptr},
    {Group::Sends, "return this with the receiver freed, let go, synchronized, of no object, and errors inside",
     "s = \"\"; grt = new Rt(); o = grt; t = o->freeg(); out(show(t)); grt = new Rt(); t = grt->dropg(); s = s + rtshow(t);"
     " o = new Rt(); Synchronize(o, Byte(1)); t = o->me(); s = s + rtshow(t); t = o->add(2); s = s + rtshow(t);"
     " Synchronize(o, Byte(0)); t = o->boom(3); s = s + rtshow(t); out(s);\n o = nil; t = o->me(); out(show(t)); o = 5;"
     " t = o->me(); out(show(t)); o = Map(); t = o->me(); out(show(t)); o = new Plain(); t = o->me(); out(show(t));"
     " o = new Rt(); t = o->cst(); return show(t);",
     nullptr},
    {Group::Sends, "recursion to the stack overflow through methods that return this, from several depths",
     "grt = new Rt(); s = \"\"; for (k = 0; k < 5; k++) { s = s + padded(k, \"rtdeep\") + \",\"; s = s + padded(k, \"rtdeepa\") + \",\"; }"
     " out(s); o = grt; t = o->down(0); return show(t);",
     nullptr},
    // Loops whose body is an element write or a read added into a temporary.
    {Group::Maps, "element-write loops: values of every kind, operators at the edges, literals",
     "m = Map(); v = Vector(); v[0] = 5; v[1] = 2.5; v[2] = nil; v[3] = DWORD(3); v[4] = Byte(3); v[5] = Locked(3);"
     " v[6] = \"t\"; v[7] = m; v[8] = -2147483647 - 1; s = \"\";\n for (j = 0; j < 9; j++) { k = v[j]; m = Map();"
     " for (i = 0; i < 4; i++) m[i] = k; s = s + show(m[3]); for (i = 10; i < 14; i++) m[i] = 7;"
     " for (i = 20; i < 24; i++) m[i] = -2147483647; }\n out(s); s = \"\"; k = -2147483647 - 1;"
     " for (i = 30; i < 33; i++) m[i] = i * 2147483647; for (i = 40; i < 43; i++) m[i] = i / 0;"
     " for (i = 50; i < 53; i++) m[i] = k % -1; for (i = 60; i < 63; i++) m[i] = k / -1; for (i = 70; i < 73; i++) m[i] = i << 33;"
     "\n for (i = 80; i < 83; i++) m[i] = i < 81; for (i = 90; i < 93; i++) m[i] = k - 1; for (i = 100; i < 103; i++) m[i] = i % 0;"
     " for (i = 0; i < 110; i++) if (MapHasKey(m, i)) s = s + show(m[i]); out(s); k = 5; Synchronize(k, Byte(1));"
     " for (i = 0; i < 3; i++) m[i] = k; Synchronize(k, Byte(0)); k = Constant(); for (i = 0; i < 3; i++) m[i] = k;"
     " return show(m[2]) + IsConstant(m[2]);",
     nullptr},
    {Group::Maps, "element-write loops over collections that are no map, a monitored map, a map as its own counter",
     "v = Vector(); for (i = 0; i < 4; i++) v[i] = i; out(v[3]); t = \"abcdef\"; for (i = 0; i < 3; i++) t[i] = 65;"
     " out(t); n = Queue(); for (i = 0; i < 2; i++) n[i] = 4; m = 7; for (i = 0; i < 2; i++) m[i] = 1; out(m);"
     " m = nil; for (i = 0; i < 2; i++) m[i] = 1; out(show(m));\n m = Map(); Synchronize(m, Byte(1));"
     " for (i = 0; i < 5; i++) m[i] = i; Synchronize(m, Byte(0)); out(m[4]); for (m = 0; m < 3; m++) m[m] = 1; out(m);"
     " m = Map(); v = 9; for (i = 0; i < 3; i++) m[i] = m; for (i = 0; i < 3; i++) m[i] = v; MapRemoveKey(m, 2); return m[2];",
     "9"},
    {Group::Maps, "element-write loops: counters flagged, bounds of other types, counters across both 32-bit edges",
     "m = Map(); for (i = Locked(0); i < 4; i++) m[i] = 1; out(i); n = 3; Synchronize(n, Byte(1));"
     " for (i = 0; i < n; i++) m[i] = 2; Synchronize(n, Byte(0)); v = Vector(); v[0] = 2.5; v[1] = \"t\"; v[2] = nil;"
     " v[3] = DWORD(3); v[4] = Byte(3); v[5] = Locked(3); v[6] = m; v[7] = -2147483647 - 1; v[8] = 2147483647;\n"
     " for (j = 0; j < 9; j++) { n = v[j]; k = 0; if (j == 8) k = 2147483640; for (i = k; i < n; i++) m[i] = j; out(show(i)); }"
     " for (i = 2000000000; i < 2100000000; i = i + 1000000000) m[i] = i; out(i);"
     " for (i = -2147483645; i < 0; i = i - 1) m[i] = i; out(i);\n n = 2147483647; i = 2147483643; while (i < n) { m[i] = i; i++; }"
     " out(i); s = \"\"; for (i = 2147483640; i != -2147483647; i++) s = s + show(m[i]); s = s + show(m[-2147483645])"
     " + show(m[-2147483647 - 1]) + show(m[-1294967296]) + show(m[2115098112]); for (i = 0; i < 5; i++) s = s + show(m[i]);"
     " return s;",
     nullptr},
    {Group::Maps, "element-read loops: sums of other types, missing keys, values of other types, wrapping, the bound the sum",
     "m = Map(); for (i = 0; i < 10; i++) m[i] = i + 2147483640; m[DWORD(10)] = 5; m[11.0] = 6; m[12] = 2.5; m[13] = \"t\";"
     " m[14] = nil; m[15] = Byte(1); m[16] = Locked(4); m[17] = Constant(); s = 0; for (i = 0; i < 10; i++) s = s + m[i];"
     " out(s); s = 0; for (i = 0; i < 10; i++) s = s - m[i]; out(s);\n for (j = 10; j < 19; j++) { s = 1; for (i = j; i < j + 1; i++)"
     " s = s + m[i]; out(show(s)); s = 1; n = j + 1; for (i = j; i < n; i++) s = s - m[i]; out(show(s)); }"
     " v = Vector(); v[0] = 2.5; v[1] = \"t\"; v[2] = nil; v[3] = Locked(1); v[4] = DWORD(1); v[5] = Byte(1);\n"
     " for (j = 0; j < 6; j++) { s = v[j]; for (i = 0; i < 3; i++) s = s + m[i]; out(show(s)); } s = 3;"
     " for (i = 0; i < s; i++) s = s + m[i % 2]; s = 2; while (i < s) { s = s + m[i]; i++; } out(show(s)); out(i);"
     " s = 0; k = 4; for (i = 0; i < k; i++) s = s + m[i]; return s;",
     nullptr},
    {Group::Maps, "element-read loops over collections that are no map, maps replaced and monitored",
     "v = Vector(); for (i = 0; i < 4; i++) v[i] = i * 3; s = 0; for (i = 0; i < 6; i++) s = s + v[i]; out(show(s));"
     " t = \"abc\"; s = 0; for (i = 0; i < 3; i++) s = s + t[i]; out(show(s)); m = 4; s = 0; for (i = 0; i < 2; i++) s = s + m[i];"
     " out(show(s)); m = Map(); for (i = 0; i < 5; i++) m[i] = i; Synchronize(m, Byte(1)); s = 0;\n"
     " for (i = 0; i < 5; i++) s = s + m[i]; Synchronize(m, Byte(0)); out(s); i = 0; s = 0; while (i < 5) { s = s + m[i]; i++; }"
     " out(s); i = 0; while (i < 5) { s = s - m[i]; i = i + 2; } out(s); MapClear(m); s = 0; for (i = 0; i < 3; i++) s = s + m[i];"
     " return show(s);",
     nullptr},
    {Group::Maps, "element loops refilling nodes freed by removal, MapClear and a freed map, values checked",
     "m = Map(); n = Map(); for (j = 0; j < 4; j++) { for (i = 0; i < 300; i++) m[i] = i + j; for (i = 0; i < 300; i += 3)"
     " MapRemoveKey(m, i); k = j * 1000; for (i = k; i < k + 200; i++) n[i] = j; s = 0; for (i = 1; i < 300; i++) s = s + m[i % 3 + 1];"
     " out(s); }\n s = 0; for (i = 0; i < 300; i++) if (MapHasKey(m, i)) s = s + m[i]; out(s); n = nil; MapClear(m); t = Map();"
     " for (i = 0; i < 500; i++) t[i] = i * 2; s = 0; for (i = 0; i < 500; i++) s = s + t[i]; out(s);"
     " i = 0; while (i < 500) { m[i] = 1; i++; } s = 0; i = 0; while (i < 500) { s = s + m[i]; i++; } return s;",
     "500"},
    {Group::Maps, "element loops: the counter as the value, keys of other types equal to the counter, a monitored sum",
     "m = Map(); m[DWORD(2)] = \"w\"; m[2.0] = \"d\"; m[\"3\"] = \"t\"; for (i = 0; i < 5; i++) m[i] = i; n = 5;"
     " for (i = 5; i < n + 5; i++) m[i] = i + 1; s = \"\"; for (i = 0; i < 12; i++) s = s + show(m[i]);"
     " s = s + show(m[DWORD(2)]) + show(m[2.0]) + show(m[\"3\"]); out(s); n = 20; for (i = 10; i < n; i++) m[i] = n;"
     "\n s = 0; for (i = 0; i < 5; i++) s = s + m[i]; out(s); s = 0; Synchronize(s, Byte(1)); for (i = 0; i < 5; i++) s = s + m[i];"
     " Synchronize(s, Byte(0)); out(s); s = Locked(0); for (i = 0; i < 5; i++) s = s + m[i]; out(s);"
     "\n i = -2147483646; while (i < 0) { m[i] = 1; i--; } out(i); s = 0; i = -2147483646; while (i < 0) { s = s + m[i]; i--; }"
     " out(show(s)); out(show(m[-2147483647 - 1])); cycles(); for (i = 0; i < 50000; i++) m[i + 100] = i; cycles(); s = 0;"
     " for (i = 100; i < 50100; i++) s = s + m[i]; return s;",
     nullptr},
    {Group::Maps, "element loops, \"k\" + i and if (n < k) return n in every frame of a recursion to the stack overflow",
     "s = \"\"; for (k = 0; k < 8; k++) { s = s + padded(k, \"elrecstart\") + \",\" + padded(k, \"elrecrstart\") + \",\";"
     " s = s + padded(k, \"elrecwstart\") + \",\" + padded(k, \"crecstart\") + \",\"; } return s;",
     nullptr},
    {Group::TextKeys, "\"k\" + i after a counted accumulator, as a condition, with escapes and format marks",
     "o = new Rt(); m = Map(); s = \"\"; for (i = -1; i < 2; i++) { o->me(); t = \"k\" + i; s = s + t; m; t = \"m\" + i;"
     " s = s + t; \"x\" + 1; t = \"x\" + i; s = s + t; if (\"k\" + i) s = s + \"y\"; t = \"\\\"\" + i; s = s + t;"
     " t = \"\\\\\" + i; s = s + t; t = \"%d%s\" + i; s = s + t; t = \"\\n\" + i; s = s + t; } out(s); return StringLength(s);",
     nullptr},
    {Group::Sends, "if (n < k) return n in methods, with the receiver as the argument",
     "o = new Rt(); s = \"\"; for (i = 0; i < 4; i++) s = s + show(o->lt(i)) + show(o->lt()) + show(o->ltz()) + show(o->lt(i, 1));"
     " return s;",
     nullptr},
    {Group::Maps, "functions that end with an element loop and no return",
     "out(show(elw())); out(show(elr())); out(show(elwhile())); t = elw(); s = elr(); return show(t) + show(s);", nullptr},
};

// Every short length of a text literal and integers at the edges, through `"k" + i`.
TEST_F(FastPathReviewTest, TextLiteralsPlusIntegersEndAsTheSingleInstructionsDo) {
  // A named local, because the case below stores only its c_str(). A temporary string would be
  // gone before RunGroup read it.
  const std::string body = ConcatenationBody();
  const Case cases[] = {{Group::TextKeys, "literals of every short length, UTF-8, integers at the edges", body.c_str(), nullptr}};
  // The built program comes first and the table's text-key cases after it. Should it fail to
  // compile, RunGroup returns early but the second call still runs.
  RunGroup(Group::TextKeys, cases, kLaterPrelude);
  RunGroup(Group::TextKeys, kLaterCases, kLaterPrelude);
}

// The literals at the edges decide which return is taken. ltmin tests n < -2147483647, true for
// the single integer -2147483648, which comes back as itself, while -2147483647 gives -2. ltmax is
// the mirror image: every integer except 2147483647 is returned unchanged. A comparison done by
// wrapping subtraction would get just these values wrong.
TEST_F(FastPathReviewTest, LessThanReturnsAndReturnsOfThisEndAsTheSingleInstructionsDo) {
  RunGroup(Group::Sends, kLaterCases, kLaterPrelude);
}

// In the refill case a map cleared after many removals is filled again with 500 ones by a while
// loop, and a second loop sums them to 500. Another case ends with m[2] = 9: the map first stores
// itself under 2, then 9 behind it, and one removal uncovers the 9.
TEST_F(FastPathReviewTest, ElementLoopsEndAsTheSingleInstructionsDo) { RunGroup(Group::Maps, kLaterCases, kLaterPrelude); }

// The later steps after the first merge of the day: `return n` of a member straight into
// the result cell, the element loops' later rounds inside their handler, and returns that
// trust a frame's cells while only code that keeps its frame has run.
const char* const kMemberPrelude = R"(
class Mr {
  a;
  h;
}
class Mr2 : Mr {
  b;
}
Mr::Mr() { a = 1; h = nil; return this; }
Mr2::Mr2() { Mr*->Mr(); b = 2; return this; }
Mr::geta() { return a; }
Mr2::getb() { return b; }
Mr::seta(x) { a = x; return a; }
Mr::freea() { FreeObject(this); return a; }
Mr::dropa() { gmr = nil; a = a + 1; return a; }
Mr::locka() { a = Locked(4); return a; }
Mr::consta() { a = Constant(); return a; }
Mr::texta(; t) { t = "t" + a; a = t; return a; }
Mr::cba() { a = Callback("mrcb"); return a; }
Mr::deepa(n) { gdepth = n; a = this->deepa(n + 1); return a; }
Mr::twoa(x, y) { a = x; return a; }
mrcb() { return gmr->geta() + 10; }
mrdeep() { return gmr->deepa(0); }
kf(n) { if (n < 2) return n; return kf(n - 1) + kf(n - 2); }
kfargs(n, q) { if (n < 1) return q; return kfargs(n - 1, q + 1) + 0; }
kfcb() { return gmr->geta() + kf(10); }
kfbad(n; f, t) { f = 5; t = f(n, 1, 2); f = nil; t = f(n); return kf(n) + kfargs(); }
kfdeep(n) { gdepth = n; return kfdeep(n + 1) + 1; }
kfdeepstart() { return kfdeep(0); }
)";

// In the first case i runs to 17 with v[i % 9] as the value and i % 2 choosing the class. As 9 is
// odd, i and i + 9 pick the same value with different classes, so each of the nine values passes
// through both Mr and Mr2. In the nested-run case cba stores what mrcb returns: the member starts
// at 1 and mrcb adds 10, so 11 comes back and is kept.
const Case kMemberCases[] = {
    {Group::Sends, "return of a member: values of every kind and flags, other classes at one site",
     "v = Vector(); v[0] = 5; v[1] = 2.5; v[2] = nil; v[3] = \"t\"; v[4] = new Plain(); v[5] = DWORD(7); v[6] = Byte(3);"
     " v[7] = -2147483647 - 1; v[8] = Map(); s = \"\"; for (i = 0; i < 18; i++) { if (i % 2) o = new Mr2(); else o = new Mr();"
     " t = o->seta(v[i % 9]); t = o->geta(); s = s + show(t); if (i % 2) s = s + show(o->getb()); }\n out(s); o = new Mr();"
     " t = o->locka(); t = \"now\"; out(t); t = o->geta(); t = 2.5; out(t); t = o->texta(); out(t); t = o->texta(); out(t);"
     " t = o->geta(7); out(show(t)); t = o->twoa(3); out(show(t)); t = o->twoa(); out(show(t)); t = o->consta(); out(show(t));"
     " t = o->geta(); return show(t);",
     nullptr},
    {Group::Sends, "return of a member with the receiver freed, let go, synchronized, from nested runs and by name",
     "o = new Mr(); t = o->freea(); out(show(t)); gmr = new Mr(); t = gmr->dropa(); out(show(t)); out(show(gmr));"
     " for (i = 0; i < 3; i++) { t = (new Mr())->geta(); out(show(t)); } o = new Mr(); Synchronize(o, Byte(1));"
     " t = o->geta(); out(show(t)); Synchronize(o, Byte(0)); gmr = new Mr(); t = gmr->cba(); out(show(t));"
     "\n t = Callback(\"Mr::geta\"); out(show(t)); t = Callback(\"mrcb\"); out(show(t)); return show(t);",
     nullptr},
    {Group::Sends, "return of a member: the stack overflow's depth from several starting depths",
     "gmr = new Mr(); s = \"\"; for (k = 0; k < 6; k++) s = s + padded(k, \"mrdeep\") + \",\"; out(s); t = gmr->deepa(0);"
     " return show(t);",
     nullptr},
    // Main and everything it calls keep their frames: the returns trust the frames' cells
    // until a nested run or an error runs other code.
    {Group::Loops, "calls that keep their frames, then nested runs, calls of no procedure and too few arguments",
     "gmr = new Mr(); s = 0; for (i = 0; i < 18; i++) s = s + kf(i) + kfargs(i % 5, i); out(s); t = Callback(\"kfcb\"); out(t);"
     " for (i = 0; i < 12; i++) s = s + kf(i); out(s); t = kfbad(6); out(t); s = s + kf(15) + kfargs(3); out(s);"
     " t = kfargs(); out(t); return s + kf(20);",
     nullptr},
    {Group::Loops, "calls that keep their frames to the stack overflow, from several starting depths",
     "s = \"\"; for (k = 0; k < 6; k++) s = s + padded(k, \"kfdeepstart\") + \",\"; out(s); t = kfdeep(0); return t;", nullptr},
    // The later rounds of the element loops, inside the handler.
    {Group::Maps, "element loops whose later rounds meet a hole, a failing value, a due collection or the bound",
     "m = Map(); for (i = 0; i < 100; i++) m[i] = i; MapRemoveKey(m, 50); MapRemoveKey(m, 99); s = 0;"
     " for (i = 0; i < 100; i++) s = s + m[i]; out(s); s = 0; i = 0; while (i < 100) { s = s - m[i]; i++; } out(s);"
     " n = Map(); for (i = 0; i < 5; i++) n[i] = i / 0; for (i = 5; i < 10; i++) n[i] = i << 33; for (i = 10; i < 15; i++)"
     " n[i] = i % 0;\n t = \"\"; for (i = 0; i < 15; i++) t = t + show(n[i]); out(t); for (i = 0; i < i; i++) n[i] = 1; out(i);"
     " i = 3; while (i < i) { n[i] = 1; i++; } out(i); s = 10; for (i = 0; i < s; i++) s = s + m[i]; out(s); out(i);"
     "\n n = 2147483647; for (i = 2147483600; i < n; i++) m[i] = i; out(i); s = 0; for (i = 2147483600; i < n; i++) s = s + m[i];"
     " out(s); cycles(); for (i = 0; i < 40000; i++) m[i + 200] = i; cycles(); s = 0; i = 200; while (i < 40200) { s = s + m[i]; i++; }"
     " out(s); m = Map(); m[\"a\"] = 1; for (i = 0; i < 70000; i++) m[i] = i; s = 0; for (i = 0; i < 70000; i++) s = s + m[i];"
     " return s;",
     nullptr},
};

TEST_F(FastPathReviewTest, MemberReturnsFrameTrustAndElementRoundsEndAsTheSingleInstructionsDo) {
  // Joined into one named string, which has to live through all three RunGroup calls, as each
  // receives only a pointer into it.
  const std::string prelude = std::string(kLaterPrelude) + kMemberPrelude;
  // Names the three groups that occur in the table. A case tagged with one of the other two would
  // be passed over without notice until its group is added to this list.
  for (Group group : {Group::Sends, Group::Loops, Group::Maps}) RunGroup(group, kMemberCases, prelude.c_str());
}

// An element write into a text whose value (or key) is no INTEGER reports the bad argument
// type and leaves the text as it was: it had stored the low byte of the value's payload,
// for a text the low byte of its block's address, and a DOUBLE cut the text short.
TEST_F(FastPathReviewTest, ATextElementWriteOfANonIntegerLeavesTheTextAsItWas) {
  // The index counts from 0 and 65 is the code of the letter A, so the last case turns \"abc\"
  // into \"aAc\" and shows that a proper write still goes through. In the other three the program
  // carries on after the reported error and returns the text. The error's wording is not spelled
  // out here, but it is part of the lines and must be the same in all three runs.
  const Case cases[] = {
      {Group::Maps, "a text value written into a text", "t = \"abc\"; t[1] = \"q\"; return t;", "abc"},
      {Group::Maps, "a double value written into a text", "t = \"abc\"; t[1] = 2.5; return t;", "abc"},
      {Group::Maps, "a text key into a text", "t = \"abc\"; t[\"1\"] = 65; return t;", "abc"},
      {Group::Maps, "an integer still written", "t = \"abc\"; t[1] = 65; return t;", "aAc"},
  };
  RunGroup(Group::Maps, cases);
}

}  // namespace
