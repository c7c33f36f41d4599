// Generated Tarvel programs, each run three ways: as the interpreter runs it (the
// translated form, its fused steps and call and send caches), without the translated form
// (the bytecode handlers and their fused sequences), and with the trace on (`#pragma
// trace`: every instruction alone, through the plain path). The result, what the program
// printed and every error text must be the same each way; the trace's own lines are left
// out of the comparison.
//
// The programs come from a seeded generator, the same ones on every machine: loops of
// every shape with `++`/`--` before and after, every arithmetic, bit, shift and comparison
// operator on integers at the 32-bit edges, doubles, strings, nil and variables that
// change type in the middle of a loop; calls and recursion with too few and too many
// arguments; sends along a class chain returning `this`; maps and vectors; a built-in
// that runs script functions while the run goes on; run-time errors mid-loop and runs
// that end on a stack overflow. Each program's variables live in one kind of storage
// (temporaries, arguments, globals or members), so that every load and store the fast
// paths know is met.
//
// HX_DIFFTEST_PROGRAMS=N runs N programs instead of the usual 240, 128 under ASan (a
// longer soak after a change of the dispatch); HX_DIFFTEST_SEED=S starts from another
// seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "InterpreterTestSupport.h"
#include "engine/VMOutput.h"

namespace {

// SplitMix64: a fixed sequence for a seed, independent of the standard library's
// distributions (which differ between implementations).
class Random {
 public:
  explicit Random(uint64_t seed) : m_uState(seed) {}
  uint64_t Next() {
    uint64_t z = (m_uState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }
  bool Percent(int p) { return Below(100) < p; }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(static_cast<int>(N))];
  }

 private:
  uint64_t m_uState;
};

// What every program shares: the printing helper, functions to call (with too few and too
// many arguments, recursive and mutually recursive), a class chain whose methods send
// along it and return `this`, and the functions the re-entrant built-in runs.
//
// out() marks its lines with "=>", built at run time from two literals so that no
// literal the trace prints can carry the mark.
const char* const kPrelude = R"(
out(value) { Echo("=" + ">" + value); }
add3(a, b, c) { return a + b + c; }
first(a) { return a; }
fact(n) { if (n < 2) return 1; return n * fact(n - 1); }
even(n) { if (n <= 0) return 1; return odd(n - 1); }
odd(n) { if (n <= 0) return 0; return even(n - 1); }
down(n; t) { t = 0; while (n > 0) t += n--; return t; }
deep(n) { return deep(n + 1) + n; }

class Base {
  a;
  b;
  get();
  set(value);
  add(k);
  both(p, q);
}
class Mid : Base {
  c;
}
class Leaf : Mid {
  e;
}
Base::Base(x) { a = x; b = 0; return this; }
Base::get() { return a; }
Base::set(value) { a = value; return this; }
Base::add(k) { a = a + k; b++; return this; }
Base::both(p, q) { a = a - p; b = b + q; return this->add(p * q); }
Mid::Mid(x) { Base*->Base(x); c = 3; return this; }
Mid::get() { return Base*->get() * 2 + c; }
Leaf::Leaf(x) { Mid*->Mid(x); e = x; return this; }
Leaf::add(k) { e = e - k; ++c; return Base*->add(k + 1); }
Leaf::get() { return Mid*->get() + e; }
Leaf::total() { return a + b + c + e; }

cb() { cbn = cbn + 1; return cbn * 3; }
cbloop(; t, q) { t = 0; for (q = 0; q < 4; q++) t = t + q * cbn; cbobj->add(t); return t; }
cbnest() { return Callback("cb") + 100; }
cberr() { nosuchfunction(1); return 7; }
cbthrow(; t) { for (t = 0; t < 3; t++) out(t); Echo(); return t; }
)";

// The names of a fragment's variables and how the fragment is declared and called, for
// each kind of storage.
enum class Storage { Temporaries, Arguments, Globals, Members };
const char* const kNames[] = {"x", "y", "z", "i", "j", "k", "acc", "s", "d", "v", "o", "m", "w"};

class ProgramGenerator {
 public:
  explicit ProgramGenerator(uint64_t seed) : m_oRandom(seed) {}

  // The operators a sweep can take, in the order sweeps go through them.
  static constexpr const char* kOperators[] = {"+",  "-",  "*", "/",  "%", "&",  "|",  "^",
                                               "<<", ">>", "<", "<=", ">", ">=", "==", "!="};
  static constexpr int kOperatorCount = static_cast<int>(sizeof kOperators / sizeof kOperators[0]);

  // Before the random fragments, one that applies the operator to every pair of edge
  // values (and a few of other types), a variable on the left and a variable or a
  // literal on the right, stored and branched on: the shapes the dispatch runs as one
  // step, met at every edge, which random programs meet only by chance.
  void AddSweep(int op, Storage storage) {
    m_iSweepOperator = op;
    m_eSweepStorage = storage;
  }

  // A whole program: the prelude, a few fragments (each its own function) and Main
  // calling them in turn.
  std::string Program() {
    std::ostringstream out;
    out << kPrelude;
    std::ostringstream main;
    main << "Main(; r) {\n  cbn = 0;\n  cbobj = new Mid(2);\n  notfunction = 5;\n  r = 0;\n";
    int fragments = m_oRandom.Between(2, 4);
    bool sweep = m_iSweepOperator >= 0;
    for (int f = 0; f < fragments + sweep; ++f) {
      m_eStorage = sweep && f == 0 ? m_eSweepStorage : static_cast<Storage>(m_oRandom.Below(4));
      std::string body = sweep && f == 0 ? Sweep(kOperators[m_iSweepOperator]) : Body();
      std::string name = "f" + std::to_string(f);
      out << Declaration(name) << " {\n" << body << "  return " << N("acc") << ";\n}\n";
      main << "  r = " << CallOf(name) << ";\n  out(r);\n";
    }
    // Now and then the run ends on a stack overflow or on a built-in's exception (Echo
    // refuses a call without its argument), after the rest printed.
    int end = m_oRandom.Below(100);
    if (end < 6)
      main << "  out(deep(0));\n  out(\"unreached\");\n";
    else if (end < 10)
      main << "  out(Callback(\"cbthrow\"));\n  out(\"unreached\");\n";
    main << "  return r;\n}\n";
    out << main.str();
    return out.str();
  }

 private:
  // A variable's name in the current fragment's storage.
  std::string N(const char* name) const {
    return m_eStorage == Storage::Globals ? std::string("g") + name : std::string(name);
  }
  std::string Declaration(const std::string& name) {
    std::string list;
    for (const char* n : kNames) list += std::string(list.empty() ? "" : ", ") + n;
    switch (m_eStorage) {
      case Storage::Temporaries:
        return name + "(; " + list + ")";
      case Storage::Arguments:
        return name + "(" + list + ")";
      case Storage::Globals:
        return name + "()";
      case Storage::Members: {
        std::string members;
        for (const char* n : kNames) members += std::string("  ") + n + ";\n";
        std::string cls = "F" + name;
        return "class " + cls + " {\n" + members + "  run();\n}\n" + cls + "::" + cls + "() { return this; }\n" + cls +
               "::run()";
      }
    }
    return name + "()";
  }
  std::string CallOf(const std::string& name) {
    switch (m_eStorage) {
      case Storage::Arguments:
        return name + "(0, 0, 0, 0, 0, 0, 0, \"\", 0.5, nil, nil, nil, nil)";
      case Storage::Members:
        return "(new F" + name + "())->run()";
      default:
        return name + "()";
    }
  }

  // Integers at the 32-bit edges (the smallest written as a difference: its magnitude is
  // no 32-bit literal) and ordinary ones.
  std::string Edge() {
    static const char* const edges[] = {"2147483647",    "2147483646", "(-2147483647 - 1)",
                                        "(-2147483647)", "(-65536)",   "65535",
                                        "16777216",      "46341",      "1000003"};
    static const char* const ordinary[] = {"0", "1", "2", "3", "7", "(-1)", "(-7)", "31", "32", "33", "255"};
    return m_oRandom.Percent(45) ? m_oRandom.Pick(edges) : m_oRandom.Pick(ordinary);
  }
  std::string Small() {
    int n = m_oRandom.Between(-3, 9);
    return n < 0 ? "(" + std::to_string(n) + ")" : std::to_string(n);
  }
  std::string Counter() {
    static const char* const counters[] = {"i", "j", "k"};
    return N(m_oRandom.Pick(counters));
  }
  std::string IntVar() {
    static const char* const vars[] = {"x", "y", "z", "i", "j", "k", "acc"};
    return N(m_oRandom.Pick(vars));
  }
  // Any variable with a value of another type now and then: the operators' generic
  // paths behind the integer ones.
  std::string Atom() {
    int c = m_oRandom.Below(100);
    if (c < 45) return IntVar();
    if (c < 75) return Edge();
    if (c < 85) return Small();
    static const char* const others[] = {"d", "v", "s"};
    if (c < 94) return N(m_oRandom.Pick(others));
    static const char* const literals[] = {"2.5", "(-0.75)", "nil", "\"ab\"", "1048576.125"};
    return m_oRandom.Pick(literals);
  }
  std::string Expr(int depth) {
    static const char* const binary[] = {"+",  "-", "*",  "/", "%",  "&",  "|",  "^",  "<<",
                                         ">>", "<", "<=", ">", ">=", "==", "!=", "&&", "||"};
    if (depth <= 0 || m_oRandom.Percent(30)) return Atom();
    int c = m_oRandom.Below(100);
    if (c < 70) return "(" + Expr(depth - 1) + " " + m_oRandom.Pick(binary) + " " + Expr(depth - 1) + ")";
    if (c < 82) {
      static const char* const unary[] = {"-", "~", "!"};
      return std::string("(") + m_oRandom.Pick(unary) + Expr(depth - 1) + ")";
    }
    if (c < 92) return "(" + Expr(depth - 1) + " ? " + Expr(depth - 1) + " : " + Expr(depth - 1) + ")";
    static const char* const steps[] = {"++", "--"};
    std::string step = m_oRandom.Pick(steps);
    // A counter stepped inside an expression, before or after its value is taken; the
    // loop counters stay untouched so that every loop ends.
    static const char* const stepped[] = {"x", "y", "z"};
    std::string var = N(m_oRandom.Pick(stepped));
    return m_oRandom.Percent(50) ? "(" + var + step + ")" : "(" + step + var + ")";
  }
  std::string Operator() { return m_oRandom.Pick(kOperators); }
  std::string Comparison() {
    static const char* const ops[] = {"<", "<=", ">", ">=", "==", "!="};
    return Expr(1) + " " + m_oRandom.Pick(ops) + " " + Expr(1);
  }

  // One statement of a loop body over the integer variables (never assigning the loop's
  // counter). inFor: continue is safe (the step is in the loop's head).
  std::string Statement(const std::string& counter, bool inFor) {
    static const char* const targets[] = {"x", "y", "z", "acc"};
    std::string t = N(m_oRandom.Pick(targets));
    switch (m_oRandom.Below(20)) {
      case 0:
      case 1:
      case 2:
        return t + " = " + Expr(2) + ";";
      case 3: {
        static const char* const compound[] = {"+=", "-=", "*=", "/=", "&=", "|=", "^=", "<<=", ">>="};
        return t + " " + m_oRandom.Pick(compound) + " " + Expr(1) + ";";
      }
      case 4: {
        static const char* const steps[] = {"++", "--"};
        std::string s = m_oRandom.Pick(steps);
        return m_oRandom.Percent(50) ? t + s + ";" : s + t + ";";
      }
      case 5:
        return N("acc") + " = " + N("acc") + " + " + N("z") + "++ - --" + N("y") + ";";
      case 6:
        return "if (" + Comparison() + ") " + N("acc") + "++; else " + t + " = " + t + " ^ " + counter + ";";
      case 7:
        return "out(" + Expr(2) + ");";
      case 8:
        if (inFor) return "if (" + counter + " % " + std::to_string(m_oRandom.Between(2, 5)) + " == 1) continue;";
        return t + " = " + t + " + " + counter + ";";
      case 9:
        if (inFor) return "if (" + counter + " == " + std::to_string(m_oRandom.Between(3, 12)) + ") break;";
        return t + " = " + counter + " - " + t + ";";
      case 10: {
        // The variable takes another type in the middle of the loop and keeps going.
        static const char* const values[] = {"\"str\"", "1.25", "nil", "DWORD(5)", "Byte(200)", "2147483647"};
        return "if (" + counter + " == " + std::to_string(m_oRandom.Between(1, 6)) + ") " + t + " = " +
               m_oRandom.Pick(values) + ";";
      }
      case 11:
        return t + " = " + t + " " + (m_oRandom.Percent(50) ? "<<" : ">>") + " (" + counter + " + " + Small() + ");";
      case 12:
        return N("acc") + " = " + N("acc") + " + " + N("s") + " + " + N("d") + ";";
      // The shapes the dispatch runs as one step: a load and an operator with a literal
      // or another load on the right, stored or branched on, with an edge just loaded.
      case 14:
      case 15:
        return N("z") + " = " + Edge() + "; " + t + " = " + N("z") + " " + Operator() + " " + Edge() + ";";
      case 16:
        return t + " = " + IntVar() + " " + Operator() + " " + IntVar() + ";";
      case 17:
        return "if (" + IntVar() + " " + Operator() + " " + Edge() + ") " + t + "--; else " + t + " += 2;";
      case 19:
        return t + " = " + IntVar() + " + (" + IntVar() + " " + Operator() + " " + Atom() + ");";
      case 18:
        return N("y") + " = " + Edge() + "; out(" + N("y") + " " + Operator() + " " + IntVar() + ");";
      default:
        return t + " = (" + t + " + " + Edge() + ") * " + Edge() + ";";
    }
  }
  // A loop of one of the shapes the compiler emits, running about `count` times.
  std::string Loop(const std::vector<std::string>& body, int count, const std::string& i) {
    std::string n = std::to_string(count);
    auto join = [&](bool inFor) {
      std::string text;
      for (const std::string& b : body) text += "    " + (b.empty() ? Statement(i, inFor) : b) + "\n";
      return text;
    };
    switch (m_oRandom.Below(7)) {
      case 0:
        return "  for (" + i + " = 0; " + i + " < " + n + "; " + i + "++) {\n" + join(true) + "  }\n";
      case 1:
        return "  for (" + i + " = " + n + "; " + i + " > 0; --" + i + ") {\n" + join(true) + "  }\n";
      case 2:
        return "  for (" + i + " = 0; " + i + " <= " + n + "; " + i + " += 2) {\n" + join(true) + "  }\n";
      case 3:
        return "  " + i + " = 0;\n  while (" + i + " < " + n + ") {\n" + join(false) + "    " + i + " = " + i +
               " + 1;\n  }\n";
      case 4:
        return "  " + i + " = " + n + ";\n  while (" + i + "-- > 0) {\n" + join(false) + "  }\n";
      case 5:
        return "  " + i + " = 0;\n  do {\n" + join(false) + "  } while (++" + i + " < " + n + ");\n";
      default:
        return "  for (" + i + " = (-2147483647 - 1) + " + n + "; " + i + " > (-2147483647 - 1); " + i + "--) {\n" +
               join(true) + "  }\n";
    }
  }
  std::vector<std::string> Slots(int n) { return std::vector<std::string>(static_cast<size_t>(n)); }

  std::string Sweep(const std::string& op) {
    static const char* const values[] = {
        "0",     "1",   "(-1)",     "7",        "(-7)", "32", "2147483647", "(-2147483647 - 1)", "(-2147483647)",
        "65536", "2.5", "DWORD(5)", "Byte(200)"};
    static const char* const literals[] = {"0", "1", "(-1)", "3", "32", "2147483647", "(-2147483647 - 1)"};
    const int count = static_cast<int>(sizeof values / sizeof values[0]);
    std::string x = N("x"), y = N("y"), z = N("z"), i = N("i"), j = N("j"), acc = N("acc"), w = N("w");
    std::string text = "  " + acc + " = 0;\n  " + w + " = Vector();\n";
    for (int k = 0; k < count; ++k) text += "  " + w + "[" + std::to_string(k) + "] = " + values[k] + ";\n";
    text += "  for (" + i + " = 0; " + i + " < " + std::to_string(count) + "; " + i + "++) {\n";
    text += "    " + x + " = " + w + "[" + i + "];\n";
    text += "    for (" + j + " = 0; " + j + " < " + std::to_string(count) + "; " + j + "++) {\n";
    text += "      " + y + " = " + w + "[" + j + "];\n";
    text += "      " + z + " = " + x + " " + op + " " + y + ";\n";
    text += "      if (" + x + " " + op + " " + y + ") " + acc + "++;\n";
    text += "      out(" + z + ");\n";
    // The operator's result as the right operand of another one.
    text += "      " + z + " = " + acc + " + (" + x + " " + op + " " + y + "); out(" + z + ");\n";
    text += "      " + z + " = " + y + " - (" + x + " " + op + " " + y + "); out(" + z + ");\n";
    if (op.size() == 1 || op == "<<" || op == ">>") {
      if (op != "%") text += "      " + z + " = " + x + "; " + z + " " + op + "= " + y + "; out(" + z + ");\n";
    }
    text += "    }\n";
    // Counters stepped from every edge, before and after, as statements and in expressions.
    text +=
        "    " + z + " = " + x + "; " + z + "++; out(" + z + "); " + z + " = " + x + "; ++" + z + "; out(" + z + ");\n";
    text +=
        "    " + z + " = " + x + "; " + z + "--; out(" + z + "); " + z + " = " + x + "; --" + z + "; out(" + z + ");\n";
    text += "    " + y + " = " + x + "; " + z + " = " + y + "++ + ++" + y + "; out(" + z + "); out(" + y + "--);\n";
    for (const char* literal : literals) {
      text += "    " + z + " = " + x + " " + op + " " + literal + ";\n";
      text += "    if (" + x + " " + op + " " + literal + ") " + acc + " += 2; else " + acc + " -= 3;\n";
      text += "    out(" + z + ");\n";
      text += "    " + z + " = " + acc + " + (" + x + " " + op + " " + literal + "); out(" + z + ");\n";
    }
    text += "    out(" + acc + ");\n  }\n";
    return text;
  }

  // The fragment: its variables set, then a few loops and blocks of one theme each.
  std::string Body() {
    std::string x = N("x"), y = N("y"), z = N("z"), i = N("i"), acc = N("acc"), s = N("s"), d = N("d"), v = N("v"),
                o = N("o"), m = N("m"), w = N("w"), j = N("j"), k = N("k");
    std::string text = "  " + x + " = " + Edge() + ";\n  " + y + " = " + Edge() + ";\n  " + z + " = " + Small() +
                       ";\n  " + acc + " = 0;\n  " + s + " = \"\";\n  " + d + " = 0.5;\n  " + v + " = nil;\n  " + j +
                       " = 0;\n  " + k + " = 0;\n";
    int blocks = m_oRandom.Between(1, 3);
    // A hot loop now and then: long enough for anything that waits for a function or a
    // loop to run often before treating it differently.
    int small = m_oRandom.Between(2, 9);
    int count = m_oRandom.Percent(5) ? m_oRandom.Between(150, 400) : small;
    for (int b = 0; b < blocks; ++b) {
      switch (m_oRandom.Below(11)) {
        case 0:
        case 1:
        case 2: {
          std::vector<std::string> body = Slots(m_oRandom.Between(2, 4));
          std::string counter = Counter();
          // Now and then a loop inside, on a counter of its own.
          if (count == small && m_oRandom.Percent(25)) {
            std::string inner = counter == N("k") ? N("j") : N("k");
            std::string nested = Loop(Slots(m_oRandom.Between(1, 3)), m_oRandom.Between(1, 4), inner);
            body.push_back("{\n" + nested + "    }");
          }
          text += Loop(body, count, counter);
          break;
        }
        case 3: {
          // Doubles, and integers meeting them.
          std::string e = Edge();
          text += Loop({d + " = " + d + " * 1.5 - " + i + ";", x + " = " + x + " + " + d + ";",
                        d + " = " + d + " / (" + i + " - 2);", "if (" + d + " < " + x + ") " + acc + "++;",
                        y + " = " + e + " * " + d + ";", "out(" + d + ");"},
                       small, i);
          break;
        }
        case 4:
          // A variable of changing type, and a string of all kinds of pieces.
          text +=
              Loop({"if (" + i + " % 4 == 0) " + v + " = " + i + "; else if (" + i + " % 4 == 1) " + v + " = \"t\" + " +
                        i + "; else if (" + i + " % 4 == 2) " + v + " = 0.25 * " + i + "; else " + v + " = nil;",
                    acc + " = " + acc + " + " + v + ";", s + " = " + s + " + " + v + " + \",\";",
                    d + " = " + d + " + " + v + ";",
                    "out(" + v + " " + m_oRandom.Pick({"+", "-", "<", "==", "*"}) + " " + Edge() + ");",
                    x + " = " + s + ";", s + " += " + i + ";", "if (" + s + " < \"5\") " + acc + "--;"},
                   small, i);
          text += "  out(" + s + ");\n  out(" + s + "[1]);\n";
          break;
        case 5:
          // Calls: too few and too many arguments, recursion, mutual recursion.
          text += Loop({acc + " = " + acc + " + add3(" + i + ", " + x + ", " + Edge() + ");",
                        acc + " = " + acc + " + add3(" + i + ", " + y + ");",
                        acc + " = " + acc + " + first(" + i + ", " + x + ", " + y + ");",
                        x + " = fact(" + i + " % 9) + even(" + i + " % 7) * 10 + odd(" + y + " & 7);",
                        y + " = down(" + i + " % 9) - " + y + "++;", "out(" + x + " - " + y + ");"},
                       small, i);
          break;
        case 6: {
          // Sends along the class chain, chained on the `this` they return.
          static const char* const classes[] = {"Base", "Mid", "Leaf"};
          text += "  " + o + " = new " + std::string(m_oRandom.Pick(classes)) + "(" + Small() + ");\n";
          text += Loop({o + "->add(" + i + ")->add(" + x + ");", acc + " = " + acc + " + " + o + "->get();",
                        o + "->set(" + o + "->get() - 1)->both(" + i + ", " + Small() + ");",
                        "if (" + i + " == 2) " + o + "->missing(" + i + ");", "out(" + o + "->get());"},
                       small, i);
          text += "  out(" + o + "->get());\n";
          break;
        }
        case 7:
          // Maps under integer, text and double keys; a vector written and read, out of
          // its bounds too.
          text += "  " + m + " = Map();\n  " + w + " = Vector();\n";
          text +=
              Loop({m + "[" + i + " % 5] = " + i + " * " + Edge() + ";", m + "[\"k\" + " + i + "] = " + x + ";",
                    acc + " = " + acc + " + " + m + "[\"k\" + (" + i + " - 1)] + " + m + "[" + i + " % 3];",
                    w + "[" + j + "++] = " + m + "[" + i + " % 5];", m + "[" + d + " + " + i + "] = " + s + ";",
                    acc + " = " + acc + " + " + w + "[" + j + " / 2];", "out(" + w + "[" + j + " - " + Small() + "]);"},
                   small, i);
          text += "  out(" + m + "[\"k1\"]);\n  out(" + w + "[0]);\n";
          break;
        case 8:
          // A built-in running script functions while the run goes on.
          text += Loop({acc + " = " + acc + " + Callback(\"cb\");", x + " = Callback(\"cbloop\") + " + i + ";",
                        "out(Callback(\"cbnest\"));", "if (" + i + " == 1) " + y + " = Callback(\"cberr\");",
                        "out(Callback(\"nothing\"));"},
                       small, i);
          text += "  out(cbobj->get());\n";
          break;
        case 9:
          // Sites that meet something else each time round: a call through a global whose
          // function changes, a send to objects of each class of the chain and to a value
          // that is no object.
          text += "  " + w + " = Vector();\n  " + w + "[0] = new Base(1);\n  " + w + "[1] = new Leaf(2);\n  " + w +
                  "[2] = new Mid(3);\n  " + w + "[3] = " + Edge() + ";\n";
          text += Loop({"if (" + i + " % 3 == 1) callee = fact; else if (" + i +
                            " % 3 == 2) callee = first; else callee = " + "down;",
                        acc + " = " + acc + " + callee(" + i + " % 6);",
                        o + " = " + w + "[" + i + " % " + std::to_string(m_oRandom.Between(3, 4)) + "];",
                        acc + " = " + acc + " + " + o + "->add(" + i + ")->get();", "out(" + o + "->get());",
                        "out(" + w + "[(" + i + " + 1) % 3]->both(" + x + ", " + i + ")->get());"},
                       small, i);
          break;
        default:
          // Run-time errors in the middle of a loop; the run goes on after each.
          text += Loop({acc + " = " + acc + " + " + i + ";", "if (" + i + " == 1) notfunction(" + i + ");",
                        "if (" + i + " == 2) undefined(" + x + ");", "if (" + i + " == 3) " + x + "->get();",
                        "if (" + i + " == 1) " + acc + " = " + acc + " + add3();",
                        "if (" + i + " == 2) " + w + "[" + i + "] = 1;", "out(" + acc + ");"},
                       small, i);
          break;
      }
    }
    text += "  out(" + x + ");\n  out(" + y + ");\n  out(" + z + ");\n  out(" + acc + ");\n";
    return text;
  }

  Random m_oRandom;
  Storage m_eStorage = Storage::Temporaries;
  int m_iSweepOperator = -1;
  Storage m_eSweepStorage = Storage::Temporaries;
};

// Keeps what out() printed and the error messages, in order, and counts every other
// message (the trace's). Trace lines go through the output layer one by one; kept in
// memory they cost far less than standard error, which is flushed per line.
class CollectingSink : public VMHostWindowSink {
 public:
  void OnEngineMessage(int, intptr_t, const char* text) override {
    if (strncmp(text, "=>", 2) == 0 || strncmp(text, "Error:", 6) == 0)
      m_sKept += text;
    else
      ++m_iOthers;
  }
  std::string TakeKept() { return std::exchange(m_sKept, std::string()); }
  size_t TakeOthers() { return std::exchange(m_iOthers, 0); }

 private:
  std::string m_sKept;
  size_t m_iOthers = 0;
};

class InterpreterDifferentialTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterHostWindowSink(&m_oSink);
  }
  void TearDown() override {
    UnregisterHostWindowSink(&m_oSink);
    EngineTest::TearDown();
  }

  // How a run of Main ended.
  struct Outcome {
    std::string compileError;
    std::string exception;
    std::string result;
    std::string lines;  // what out() printed and the error messages, in order
    bool runError = false;
    size_t traceLines = 0;
    size_t liveBlocks = 0;  // after the run and a collection: a reference kept or dropped
                            // too many shows here
  };

  // How a program runs: as the interpreter runs it by default (in the translated form);
  // without the translated form (the bytecode handlers with their fused steps); or with
  // the trace (every instruction alone).
  enum class Mode { Default, Untranslated, Traced };

  Outcome RunProgram(const std::string& source, Mode mode) {
    Outcome outcome;
    const bool traced = mode == Mode::Traced;
    Init();
    m_oInterpreter.SetTranslation(mode != Mode::Untranslated);
    // The pragma goes last, so that every line number stays where it was.
    outcome.compileError = Compile(traced ? source + "#pragma trace\n" : source);
    std::string compileErrors = m_oSink.TakeKept();
    m_oSink.TakeOthers();  // the compiler's announcements
    if (!outcome.compileError.empty()) {
      outcome.compileError += "\n" + compileErrors;
      m_oInterpreter.SetTraceFlag(0);
      return outcome;
    }
    outcome.exception = Run("Main");
    m_oInterpreter.SetTraceFlag(0);
    m_oInterpreter.SetTranslation(true);
    outcome.result = ResultText();
    outcome.runError = m_oInterpreter.HasRunError();
    outcome.lines = m_oSink.TakeKept() + Output();  // nothing should bypass the sink
    outcome.traceLines = m_oSink.TakeOthers();
    m_oMachine.CollectCycles();
    outcome.liveBlocks = m_oMachine.GetHeap().GetLiveBlockCount();
    return outcome;
  }

  // Runs the source the three ways and expects each to end as the traced run does: no
  // compile error, no exception, a result, the same lines and the same error flag.
  void ExpectTheSameEveryWay(const std::string& source, const char* what) {
    Outcome ways[3];
    const Mode modes[3] = {Mode::Default, Mode::Untranslated, Mode::Traced};
    for (int way = 0; way < 3; ++way) {
      ways[way] = RunProgram(source, modes[way]);
    }
    EXPECT_EQ(ways[0].compileError, "") << what;
    EXPECT_EQ(ways[0].exception, "") << what;
    EXPECT_NE(ways[0].result, "") << what;
    for (int way = 1; way < 3; ++way) {
      EXPECT_EQ(ways[0].exception, ways[way].exception) << what << " way " << way;
      EXPECT_EQ(ways[0].result, ways[way].result) << what << " way " << way;
      EXPECT_EQ(ways[0].lines, ways[way].lines) << what << " way " << way;
      EXPECT_EQ(ways[0].runError, ways[way].runError) << what << " way " << way;
      EXPECT_EQ(ways[0].liveBlocks, ways[way].liveBlocks) << what << " way " << way;
    }
  }

  CollectingSink m_oSink;
};

// Under the sanitizers (several times slower) half the programs: still every operator's
// sweep in every storage.
#if defined(__SANITIZE_ADDRESS__)
#define HX_DIFFTEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HX_DIFFTEST_SANITIZED 1
#endif
#endif
#ifdef HX_DIFFTEST_SANITIZED
constexpr int kPrograms = 128;
#else
constexpr int kPrograms = 240;
#endif

int FromEnvironment(const char* name, int fallback) {
  const char* text = getenv(name);
  return text && *text ? atoi(text) : fallback;
}

TEST_F(InterpreterDifferentialTest, GeneratedProgramsEndTheSameWithEveryInstructionAlone) {
  const int programs = FromEnvironment("HX_DIFFTEST_PROGRAMS", kPrograms);
  const uint64_t seed = static_cast<uint64_t>(FromEnvironment("HX_DIFFTEST_SEED", 61));
  int withErrors = 0;
  for (int p = 0; p < programs; ++p) {
    ProgramGenerator generator(seed * 1000003u + static_cast<uint64_t>(p));
    // Every other program sweeps one operator; the sweeps go through every operator in
    // every storage.
    if (p % 2 == 0) {
      int sweep = p / 2;
      generator.AddSweep(sweep % ProgramGenerator::kOperatorCount,
                         static_cast<Storage>(sweep / ProgramGenerator::kOperatorCount % 4));
    }
    std::string source = generator.Program();
    Outcome fast = RunProgram(source, Mode::Default);
    Outcome single = RunProgram(source, Mode::Traced);
    ASSERT_EQ(fast.compileError, "") << "program " << p << ":\n" << source;
    // Without the trace nothing but the program's own lines is printed; with it, the trace.
    EXPECT_EQ(fast.traceLines, 0u) << "program " << p;
    EXPECT_GT(single.traceLines, 0u) << "program " << p;
    auto expectSame = [&](const Outcome& run, const char* how) {
      EXPECT_EQ(run.exception, single.exception) << how << ", program " << p << ":\n" << source;
      EXPECT_EQ(run.result, single.result) << how << ", program " << p << ":\n" << source;
      EXPECT_EQ(run.lines, single.lines) << how << ", program " << p << ":\n" << source;
      EXPECT_EQ(run.runError, single.runError) << how << ", program " << p << ":\n" << source;
    };
    expectSame(fast, "as run by default");
    expectSame(RunProgram(source, Mode::Untranslated), "untranslated");
    if (fast.runError) ++withErrors;
    if (HasFailure()) break;  // one program's whole text is enough to go on with
  }
  // The generator must keep producing programs that meet run-time errors and ones that
  // do not.
  EXPECT_GT(withErrors, 0);
  EXPECT_LT(withErrors, programs);
}

}  // namespace

// A loop's counter step, its way back and its test run as one step in the translated
// form: every shape of that step, and every way out of it, ends as the single
// instructions do.
TEST_F(InterpreterDifferentialTest, LoopStepsEndTheSameWithEveryInstructionAlone) {
  const struct {
    const char* what;
    const char* body;
  } cases[] = {
      {"i++ across INT32_MAX against a temporary",
       "n = (-2147483647 - 1) + 2; s = 0; for (i = 2147483645; i != n; i++) { s = s + 1; out(i); } return s;"},
      {"i++ across INT32_MAX against a literal",
       "s = 0; for (i = 2147483645; i > 5; i++) s = s + i % 7; out(i); return s;"},
      {"i = i + c and i = i - c in while loops against literals",
       "s = 0; i = 0; while (i < 10) { s = s + 2; i = i + 3; } out(i);"
       " while (i > 0) { s = s + i; i = i - 5; } out(i); i = 2147483640;"
       " while (i >= 2147483640) { s = s + 1; i = i + 4; } out(i); return s;"},
      {"a test against a temporary the body changes",
       "s = 0; n = 10; for (i = 0; i < n; i++) { n = n - 1; s = s + i; } out(n); i = 0;"
       " while (i <= n) { s = s * 3 + i; i = i + 1; } return s;"},
      {"the counter changes type in the body",
       "s = 0; for (i = 0; i < 6; i++) { if (i == 3) i = 3.5; s = s + i; } out(i);"
       " for (i = 0; i < 4; i++) { if (i == 2) i = \"two\"; out(i); } out(i);"
       " for (i = 0; i < 4; i++) { if (i == 1) i = Byte(2); s = s + i; } out(i); return s;"},
      {"the bound changes type in the body",
       "s = 0; n = 5; for (i = 0; i < n; i++) { if (i == 2) n = 4.5; s = s + i; } out(n); return s;"},
      {"break and continue",
       "s = 0; for (i = 0; i < 20; i++) { if (i % 3 == 1) continue; if (i == 14) break; s = s + i; } out(i);"
       " i = 0; while (i < 20) { i = i + 1; if (i % 4 == 0) continue; if (i == 17) break; s = s - i; }"
       " out(i); return s;"},
      {"nested loops",
       "s = 0; for (i = 0; i < 6; i++) for (j = 0; j < i; j++) { k = 0; while (k < j) { s = s + i * j + k; k = k + 1; } }"
       " out(j); out(k); return s;"},
      {"every comparison",
       "s = 0; for (i = 0; i <= 4; i++) s++; for (i = (-3); i != 3; i++) s++; for (i = 0; i == 0; i++) s++;"
       " for (i = 7; 9 > i; i++) s++; n = 2; for (i = 0; i >= n; i++) s++; for (i = 0; i < 0; i++) s++; return s;"},
      {"collections due at the back edge",
       "s = 0; for (i = 0; i < 30000; i++) { v = Vector(); v[0] = v; s = s + 1; } i = 0;"
       " while (i < 30000) { v = Vector(); v[0] = v; i = i + 1; } return s + i;"},
      // The cycles come from a nested run (where nothing is collected): the loop's way
      // back is the first safe point after it.
      {"collections due at the back edge alone",
       "Callback(\"cycles\"); i = 0; while (i < 3) i = i + 1; return i;"},
      // The body's last statement stores into its own left temporary, and the body's way
      // back goes into the loop step.
      {"a sum into its left temporary across INT32_MAX",
       "s = 2147483600; n = 40; for (i = 0; i < n; i++) s = s + i % 7; out(s); s = (-2147483647 - 1) + 3;"
       " for (i = 0; i < 9; i++) s = s - 1; out(s); for (i = 0; i < 30; i++) s = s + i * 99999999; return s;"},
      {"remainders by 0, -1, INT32_MIN and a temporary",
       "s = 0; for (i = (-5); i < 5; i++) s = s + i % 0; out(s); for (i = (-5); i < 5; i++) s = s + i % -1; out(s);"
       " n = (-2147483647 - 1); for (i = (-5); i < 5; i++) s = s + n % (-2147483647 - 1); out(s);"
       " for (i = (-5); i < 5; i++) s = s + n % i; out(s); for (i = 1; i < 9; i++) s = s + i % (-3); return s;"},
      {"other operators in the sum and the store",
       "s = 7; for (i = 0; i < 12; i++) s = s + i / 2; out(s); for (i = 0; i < 12; i++) s = s + i & 5; out(s);"
       " for (i = 0; i < 12; i++) s = s + i ^ 3; out(s); n = 4; for (i = 0; i < 12; i++) s = s + i % n; out(s);"
       " for (i = 0; i < 12; i++) s = s * 3; out(s); for (i = 0; i < 6; i++) s = s < i; out(s);"
       " for (i = 0; i < 6; i++) s = s - n; return s;"},
      {"the sum's cells change type mid-loop",
       "s = 0; for (i = 0; i < 8; i++) { s = s + i % 3; if (i == 4) s = 0.5; } out(s);"
       " s = 0; for (i = 0; i < 8; i++) { if (i == 3) i = 3.25; s = s + i % 3; } out(i); out(s);"
       " s = \"t\"; for (i = 0; i < 4; i++) s = s + i % 3; out(s); s = 1; for (i = 0; i < 4; i++) s = s + i;"
       " s = Byte(3); for (i = 0; i < 4; i++) s = s + i % 2; out(s); return s;"},
      {"the counter changes type beside a sum on another temporary",
       "s = 0; n = 9; for (i = 0; i < 6; i++) { if (i == 3) i = 3.5; s = s + n % 4; } out(i); i = 0;"
       " while (i < 6) { if (i == 2) i = \"x\"; s = s + n % 4; i = i + 1; } out(i); return s;"},
      {"break and continue in for loops with sum bodies",
       "s = 0; for (i = 0; i < 30; i++) { if (i % 4 == 0) continue; if (i == 25) break; s = s + i % 5; } out(i);"
       " for (i = 0; i < 10; i++) { s = s + i % 3; if (s > 20) continue; s = s + 1; } return s;"},
      {"nested for loops with sum bodies",
       "s = 0; for (i = 0; i < 7; i++) for (j = 0; j < i; j++) s = s + j % 4;"
       " for (i = 0; i < 5; i++) { for (j = 0; j < 3; j++) s = s + i % (j + 1); s = s + 1; } out(j); return s;"},
      {"while loops whose body ends in a store into its left temporary",
       "s = 2147483600; i = 0; while (i < 40) { s = s + i % 7; i = i + 1; } out(s); n = 3; i = 0;"
       " while (i < 12) { s = s + i % n; i = i + 2; } out(s); i = 20; while (i > 0) { s = s - 3; i = i - 1; } out(s);"
       " i = 0; while (i < 8) { s = s + i; if (i == 5) s = 1.5; i = i + 1; } out(s);"
       " i = 0; while (i < 9) { s = s < i; i = i + 1; } return s;"},
      {"counting down against a temporary and while loops with > tests",
       "s = 0; n = (-3); for (i = 4; i > n; i--) s = s * 2 + i; out(s); i = 10; while (i > 0) { s = s + i % 4; i = i - 3; }"
       " out(i); i = 2147483647 - 2; n = 2147483640; while (i > n) i = i - 1; out(i); i = (-2147483647); n = 5;"
       " for (; i > n; i--) s = s + 1; out(i); for (i = 3; i > 0; i--) for (j = i; j > 0; j--) s = s + j % 2; return s;"},
      {"counting down with k-- and --k",
       "s = 0; for (i = 5; i > 0; i--) s = s + i % 3; out(i); for (i = (-2147483647 - 1) + 2; i != 2147483646; i--)"
       " s = s + 1; out(i); i = 4; while (i >= 0) { s = s + i; --i; } out(i); n = 2;"
       " for (i = 3; i > n; --i) { if (i == 4) i = 1.5; s = s + i; } out(i); k = 3; k--; --k; out(k);"
       " for (i = 3; i > 0; i--) { if (i == 2) i = \"x\"; s = s + 1; } out(i); return s;"},
      {"a collection due at the body's way back",
       "Callback(\"cycles\"); s = 0; for (i = 0; i < 3; i++) s = s + i % 2; out(s);"
       " Callback(\"cycles\"); for (i = 0; i < 3; i++) { if (i == 1) continue; s = s + 1; }"
       " Callback(\"cycles\"); i = 0; while (i < 3) { s = s + i % 2; i = i + 1; } return s;"},
  };
  for (const auto& c : cases) {
    const std::string source =
        std::string(kPrelude) + "cycles(; i, v) { for (i = 0; i < 30000; i++) { v = Vector(); v[0] = v; } }\n" +
        "Main(; i, j, k, n, s, v) { " + c.body + " }\n";
    ExpectTheSameEveryWay(source, c.what);
  }
}

// Calls, sends and returns run through call and send sites that keep their last callee,
// frames laid and left without RETURN's frame checks, and the accumulator's PUSH done with
// the call: every way a site can change its callee, every error inside a callee and every
// run inside a built-in ends as the single instructions do.
TEST_F(InterpreterDifferentialTest, CallsAndSendsEndTheSameWithEveryInstructionAlone) {
  const struct {
    const char* what;
    const char* body;
  } cases[] = {
      {"recursion to the stack overflow after results",
       "s = 0; for (i = 0; i < 5; i++) s = s + fact(i) + even(i * 3); out(s); out(deep(0)); return s;"},
      {"recursion through a built-in to the stack overflow", "out(Callback(\"nest\")); return 1;"},
      {"sends along the class chain",
       "o = new Leaf(3); s = 0; for (i = 0; i < 20; i++) { o->add(i); s = s + o->get(); o->both(i, 2); }"
       " out(o->total()); return s;"},
      {"another class at the same site each round",
       "a = new Base(1); b = new Mid(2); c = new Leaf(3); s = 0;"
       " for (i = 0; i < 24; i++) { if (i % 3 == 0) o = a; else if (i % 3 == 1) o = b; else o = c;"
       " s = s + o->get(); o->add(i); } out(a->get()); out(c->total()); return s;"},
      {"a site whose object loses the method",
       "o = new Leaf(1); s = 0; for (i = 0; i < 6; i++) { if (i == 3) o = new Base(2); s = s + o->get(); out(o->total()); }"
       " return s;"},
      {"a call site whose callee changes",
       "f = fact; s = 0; for (i = 0; i < 8; i++) { if (i == 4) f = first; s = s + f(i); } out(s);"
       " f = notfunction; for (i = 0; i < 3; i++) s = s + f(i); f = Echo; f(\"echo\"); return s;"},
      {"errors inside callees",
       "s = 0; for (i = 0; i < 4; i++) { s = s + add3(i); s = s + cberr(); o = new Base(i); o->nosuch(i);"
       " s = s + first(); out(s); } return s;"},
      {"too many arguments and results left for the caller",
       "s = 0; for (i = 0; i < 5; i++) s = s + first(i, i + 1, i + 2) + add3(i, 1, 2, 3); return s;"},
      {"runs inside built-ins calling back", "s = 0; for (i = 0; i < 4; i++) { s = s + Callback(\"cbloop\") + Callback(\"cbnest\"); }"
       " out(cbn); return s;"},
      {"a method that returns this through a send",
       "o = new Mid(1); for (i = 0; i < 10; i++) o = o->set(i)->add(i & 3); out(o->get()); return o->get() - 1;"},
  };
  for (const auto& c : cases) {
    const std::string source = std::string(kPrelude) +
                               "nest(; n) { nestn = nestn + 1; if (nestn > 40) return nestn; return Callback(\"nest\") + 1; }\n" +
                               "Main(; a, b, c, f, i, o, s) { nestn = 0; cbn = 0; cbobj = new Mid(2); notfunction = 5; " +
                               c.body + " }\n";
    ExpectTheSameEveryWay(source, c.what);
  }
}

// An operator on two call results works on the stack's top cells (ADD on its own path):
// integers across the 32-bit edges, and every other kind of operand, end as the single
// instructions leave them, the operator's result returned at once or kept.
TEST_F(InterpreterDifferentialTest, OperatorsOnCallResultsEndTheSameWithEveryInstructionAlone) {
  const char* const operands[][2] = {
      {"2147483647", "1"}, {"-2147483647 - 1", "-1"}, {"40", "2"}, {"-7", "7"}, {"0", "0"},
      {"\"ab\"", "3"}, {"3", "\"cd\""}, {"nil", "1"}, {"1 < 2", "5"}, {"5", "2 < 1"}, {"new Base(1)", "1"},
  };
  const char* const operators[] = {"+", "-", "*", "<", "%", "&"};
  for (const auto& pair : operands) {
    for (const char* op : operators) {
      const std::string expression = std::string("first(a) ") + op + " first(b)";
      const std::string source = std::string(kPrelude) + "both2(a, b) { return " + expression + "; }\n" +
                                 "kept2(a, b; t) { t = " + expression + "; return t; }\n" +
                                 "Main(; a, b, s, i) { s = 0; for (i = 0; i < 3; i++) { a = " + pair[0] + "; b = " +
                                 pair[1] + "; out(both2(a, b)); out(kept2(b, a)); out(first(i) + fib2(i + 3)); }" +
                                 " return 1; }\n" + "fib2(n) { if (n < 2) return n; return fib2(n - 1) + fib2(n - 2); }\n";
      ExpectTheSameEveryWay(source, (std::string(pair[0]) + " " + op + " " + pair[1]).c_str());
    }
  }
}

// `if (x < y)` runs as one step with its BRF, for a temporary, an argument or a member on
// the left and a literal, a temporary or an argument on the right: both ways of the
// branch, the 32-bit edges, and operands that are no plain INTEGER (left to the bytecode).
TEST_F(InterpreterDifferentialTest, LessThanBranchesEndTheSameWithEveryInstructionAlone) {
  const char* const values[][2] = {
      {"2147483647", "-2147483647 - 1"}, {"-2147483647 - 1", "2147483647"}, {"1", "1"}, {"0", "1"},
      {"-1", "0"},  {"\"ab\"", "1"}, {"1", "\"ab\""}, {"nil", "0"}, {"1 < 2", "1"}, {"new Base(1)", "2"},
  };
  const char* const shapes[] = {
      "t = x; u = y; if (t < u) return 1; return 2;",          // temporary, temporary
      "t = x; if (t < 1) return 1; return 2;",                 // temporary, literal
      "t = x; if (t < y) return 1; return 2;",                 // temporary, argument
      "if (x < 1) return 1; return 2;",                        // argument, literal
      "u = y; if (x < u) return 1; return 2;",                 // argument, temporary
      "if (x < y) return 1; return 2;",                        // argument, argument
      "if (x < y) t = 1; else t = 2; if (y < x) t = t + 10; return t;",
  };
  for (const auto& pair : values) {
    for (const char* shape : shapes) {
      const std::string source =
          std::string(kPrelude) + "lt2(x, y; t, u) { " + shape + " }\n" +
          "Base::below(y; u) { u = y; if (a < 0) return 0; if (a < y) return 1; if (a < u) return 2; return 3; }\n" +
          "Main(; i, s, o) { s = 0; for (i = 0; i < 3; i++) { out(lt2(" + pair[0] + ", " + pair[1] + ")); o = new Base(" +
          pair[0] + "); out(o->below(" + pair[1] + ")); s = s + lt2(i, 1); } return s; }\n";
      ExpectTheSameEveryWay(source, (std::string(shape) + " with " + pair[0] + ", " + pair[1]).c_str());
    }
  }
}

// A map's element read and write run as steps of their own in the translated form (and
// `m[k]` with the map and the key in temporaries as one step): every shape the inline
// paths take and every one they leave to the bytecode ends as the single instructions do.
TEST_F(InterpreterDifferentialTest, ElementStepsEndTheSameWithEveryInstructionAlone) {
  const struct {
    const char* what;
    const char* body;
  } cases[] = {
      {"dense keys in order, then read back",
       "m = Map(); for (i = 0; i < 3000; i++) m[i] = i & 255; s = 0; for (i = 0; i < 3000; i++) s = s + m[i];"
       " out(m[2999]); out(m[3000]); out(m[-1]); return s;"},
      {"keys from 1, backwards, sparse, negative and at the 32-bit edges",
       "m = Map(); for (i = 1; i < 200; i++) m[i] = i; for (i = 500; i > 300; i--) m[i] = -i;"
       " for (i = 0; i < 100; i++) m[i * 9973] = i; m[-2147483647 - 1] = 7; m[2147483647] = 8; m[-5] = 9;"
       " s = 0; for (i = -10; i < 1000; i++) { v = m[i]; if (!IsNull(v)) s = s + v; }"
       " out(m[2147483647]); out(m[-2147483647 - 1]); out(m[9973 * 99]); return s;"},
      {"equal keys: the earliest entry is found, later ones after a removal",
       "m = Map(); for (i = 0; i < 50; i++) m[i] = \"a\" + i; for (i = 0; i < 50; i++) m[i] = \"b\" + i;"
       " out(m[7]); MapRemoveKey(m, 7); out(m[7]); MapRemoveKey(m, 7); out(m[7]); m[7] = \"c\"; out(m[7]);"
       " s = \"\"; for (i = 0; i < 50; i += 7) s = s + m[i]; return s;"},
      {"removal during and after the writes, keys added again",
       "m = Map(); for (i = 0; i < 100; i++) { m[i] = i; if (i % 3 == 0) MapRemoveKey(m, i / 2); }"
       " s = 0; for (i = 0; i < 100; i++) { v = m[i]; if (IsNull(v)) s = s + 1000; else s = s + v; }"
       " for (i = 0; i < 100; i++) if (MapHasKey(m, i)) MapRemoveKey(m, i); out(m[5]);"
       " for (i = 0; i < 20; i++) m[i] = i * 2; for (i = 0; i < 20; i++) s = s + m[i]; return s;"},
      {"keys of other types beside the integers",
       "m = Map(); for (i = 0; i < 10; i++) m[i] = i; m[\"3\"] = \"t\"; m[3.0] = \"d\"; m[Byte(3)] = \"b\";"
       " m[DWORD(3)] = \"w\"; out(m[3]); out(m[\"3\"]); out(m[3.0]); out(m[Byte(3)]); out(m[DWORD(3)]);"
       " s = 0; for (i = 0; i < 12; i++) { k = i; if (i == 5) k = 5.0; if (i == 6) k = \"6\"; v = m[k];"
       " if (!IsNull(v)) s = s + v; m[k] = i; } return s;"},
      {"the collection changes under the steps",
       "m = Map(); s = 0; for (i = 0; i < 8; i++) { if (i == 3) m = Vector(); if (i == 5) m = \"text\";"
       " if (i == 6) m = nil; m[i] = i; s = s + m[i]; out(s); } return s;"},
      {"a freed map, and maps of maps",
       "m = Map(); n = Map(); m[0] = n; n[1] = m; m[1] = 5; out(m[0][1][1]); FreeObject(n); out(m[0][1]);"
       " m[0][1] = 3; out(m[0][1]); return m[1];"},
      {"what the write leaves as its value; ConstCast and Synchronize on the map",
       "m = Map(); v = m[1] = 4; out(IsHashTable(v)); out(v[1]); ConstCast(m, Byte(1)); v = m[1]; out(v); out(IsConstCast(v));"
       " Synchronize(m, Byte(1)); m[2] = 6; v = m[2]; out(v); Synchronize(m, Byte(0)); out(m[2] + m[1]); return v;"},
      {"text and map values, cycles through maps for the collector",
       "s = 0; for (i = 0; i < 20000; i++) { m = Map(); m[0] = m; m[1] = \"x\" + i; m[2] = i; s = s + m[2]; }"
       " out(m[1]); return s;"},
      {"written values: a literal, a temporary, a temporary and an operator, and what the bytecode keeps",
       "m = Map(); v = \"t\"; for (i = 0; i < 30; i++) { k = i * 3; m[k] = 5; m[i] = k; m[k] = i - 7; m[i] = v;"
       " m[i] = i << 2; m[k] = i / 4; m[i] = i < 9; if (i == 20) v = 2.5; if (i == 25) k = \"k\"; }\n"
       // Each form under keys of its own, so that every value written is read back.
       " for (i = 0; i < 30; i++) { k = i + 100; m[k] = k + 2147483000; k = i + 200; m[k] = k | 5;"
       " k = i + 300; m[k] = i ^ 9; k = i + 400; m[k] = i & 6; k = i + 500; m[k] = i - 2147483000;"
       "\n k = i + 600; m[k] = i * 3; k = i + 700; m[k] = i >= 15; k = i + 800; m[k] = 7; k = i + 900; m[k] = v; }\n"
       " s = 0; for (i = 0; i < 1000; i++) { v = m[i]; if (IsNumber(v)) s = s + v; } out(m[3]); out(m[\"k\"]);"
       " out(m[129]); out(m[715]); out(m[910]);"
       " for (i = 0; i < 3; i++) m[i] = i / (i - 1); out(m[0]); return s;"},
      {"reads added to and taken from a temporary, with every tail",
       "m = Map(); for (i = 0; i < 40; i++) m[i] = i * 1000003; m[7] = \"seven\"; m[8] = 2.5; MapRemoveKey(m, 9);"
       " s = 0; k = 2147483000; for (i = 0; i < 40; i++) { if (i == 7 || i == 8 || i == 9) continue;"
       " s = s + m[i]; k = k - m[i]; out(s + m[i]); if (k - m[i]) v = s - m[i]; n = 0; while (v - m[i] > 0 && n < 3) { v = v - 1; n++; } }"
       " out(k); out(v); s = 0.5; for (i = 0; i < 12; i++) s = s + m[i]; out(s); s = \"t\";"
       " for (i = 0; i < 9; i++) s = s + m[i]; return s;"},
      {"loads right after a write: texts, maps, flagged and monitored cells, and steps that fall back",
       "m = Map(); v = \"t\"; n = Map(); k = 3; Synchronize(k, Byte(1)); s = 0;"
       " for (i = 0; i < 20; i++) { m[i] = i; v = v + i; m[i] = 5; n = m; m[i] = i & 3; s = k; m[i] = 2;"
       " s = m; m[i] = 7; s = v; m[i] = i; n = n; m[i] = i + 1; i = i; }"
       "\n ConstCast(n, Byte(1)); for (i = 0; i < 4; i++) { m[i] = i; n = m; m[i] = 1; s = n; m[i] = 2; }"
       " out(v); out(IsHashTable(s)); out(IsConstCast(s)); out(k); m[0] = 1; m = nil; out(n[0]);"
       // What the write leaves in the top cell where the next instruction looks at it.
       "\n m = Map(); ConstCast(m, Byte(1)); for (i = 0; i < 3; i++) { k = i; v = m[k] = i; out(IsHashTable(v));"
       " m[k] = 4; s = 5; out(IsConstCast(s)); v = m[k] = i & 1; out(IsHashTable(v)); m[i] = k; out(s); }"
       " return n[3] + m[1];"},
      {"a write as the last statement of a loop's body, with cycles for the collector on the way back",
       "s = 0; for (i = 0; i < 30000; i++) { n = Map(); n[0] = n; m = n; k = i; v = \"x\" + i; n[k] = i & 7; }"
       " out(n[29999]); out(IsHashTable(n[0])); k = 1; for (i = 0; i < 10; i = i + 1) { m[k] = v; s = s + 1; m[i] = i; }"
       " out(m[1]);\n m = Map(); ConstCast(m, Byte(1)); n = 0; while (IsConstCast(7) == 0 && n < 5) { n++; k = n; m[k] = 1; }"
       " out(n); return s + m[9];"},
      {"Synchronize on a key and a value",
       "m = Map(); k = 4; Synchronize(k, Byte(1)); m[k] = 1; v = 2; Synchronize(v, Byte(1)); m[5] = v; out(m[k]);"
       " out(m[5]); return m[4] + m[5];"},
  };
  for (const auto& c : cases) {
    const std::string source = std::string(kPrelude) + "Main(; i, k, m, n, s, v) { " + c.body + " }\n";
    ExpectTheSameEveryWay(source, c.what);
  }
}

// ---- Sends with their receiver, selector and argument as one step -------------------------

// `o->m(x op k)` and `o->m()` with the receiver in a temporary run as one step that loads the
// receiver, the selector and the argument and sends at once: every operator at the 32-bit
// edges, arguments and receivers of other types, an accumulator that holds something
// counted, sites whose class or method changes, sends inside built-ins and recursion to
// the stack overflow end as the single instructions leave them.
TEST_F(InterpreterDifferentialTest, SendsWithTheirArgumentEndTheSameWithEveryInstructionAlone) {
  const char* const kClass = R"(
class Acc2 {
  n;
  s;
  add(k);
  put(v);
  deep(k);
  again(k);
  get();
}
class Acc3 : Acc2 {
  e;
}
Acc2::Acc2(x) { n = x; s = 0; return this; }
Acc2::add(k) { n = n + k; return this; }
Acc2::put(v) { s = v; return v; }
Acc2::deep(k; t) { t = this; return t->deep(k + 1) + 1; }
Acc2::get() { return n; }
Acc2::again(k; t) { t = this; if (k > 0) t->again(k - 1); n = n + k; return n; }
Acc3::Acc3(x) { Acc2*->Acc2(x); e = 1; return this; }
Acc3::add(k) { e = e + k; return Acc2*->add(k * 2); }
viaarg(x, y; o) { o = y; o->add(x + 1); o->put(x < 3); o->get(); return o->put(x * 2) + o->get(); }
nestsend(; o) { o = new Acc2(5); o->add(cbn + 1); cbn = cbn + 1; return o->put(cbn - 1); }
)";
  const struct {
    const char* what;
    const char* body;
  } cases[] = {
      {"every operator on the argument at the 32-bit edges",
       "o = new Acc2(0); for (i = 0; i < 6; i++) { v = 2147483647 - i % 2; u = (-2147483647 - 1) + i % 2;"
       " out(o->put(v + 1)); out(o->put(u - 1)); out(o->put(v * 3)); out(o->put(u / -1)); out(o->put(v % 7));\n"
       " out(o->put(u & 255)); out(o->put(v | 1)); out(o->put(u ^ 3)); out(o->put(v < 2147483647));"
       " out(o->put(u <= 0)); out(o->put(v > 5)); out(o->put(u >= 1)); out(o->put(i == 2)); out(o->put(i != 2));\n"
       " out(o->put(i / 0)); out(o->put(i % 0)); out(o->put(i << 3)); o->add(i & 3); o->add(v + 1); out(o->get()); }"
       " return o->put(0) + 1;"},
      {"arguments of other types",
       "o = new Acc2(1); s = 0; for (i = 0; i < 8; i++) { v = i; if (i == 1) v = 1.5; if (i == 2) v = \"t\";"
       " if (i == 3) v = nil; if (i == 4) v = Byte(4); if (i == 5) v = new Acc2(2); if (i == 6) { v = 3; Synchronize(v, Byte(1)); }"
       " if (i == 7) v = DWORD(7); out(o->put(v + 1)); out(o->put(v < 2)); } return 1;"},
      {"receivers of other types and sites whose class or method changes",
       "a = new Acc2(1); b = new Acc3(2); for (i = 0; i < 12; i++) { o = a; if (i % 3 == 1) o = b; if (i == 5) o = 7;"
       " if (i == 6) o = nil; if (i == 7) o = \"text\"; if (i == 8) o = new Base(1); if (i == 9) o = Map();"
       " out(o->add(i + 1)); out(o->put(i - 1)); out(o->get()); o->get(); } out(a->put(0)); out(b->put(0)); return a->add(0)->put(1);"},
      {"a receiver made anew each round, and a send whose result the accumulator holds",
       "s = 0; for (i = 0; i < 10; i++) { o = new Acc2(i); o->add(i + 1); o->add(i + 2); s = s + o->put(i * 2); o->get(); o->get(); }"
       " for (i = 0; i < 6; i++) { first(\"a\" + i); o->add(i + 3); first(o); o->add(i - 3); v = \"b\" + i; o->add(i & 1); }"
       " out(o->add(0)->put(1)); return s;"},
      {"the argument a function's argument, sends inside built-ins and in methods",
       "o = new Acc3(1); s = 0; for (i = 0; i < 5; i++) { s = s + viaarg(i, o); s = s + Callback(\"nestsend\");"
       " s = s + o->again(i + 0); } out(cbn); return s;"},
      {"recursion through the step to the stack overflow", "o = new Acc2(1); out(o->deep(0 + 1)); return 1;"},
      {"monitored and flagged receivers and arguments",
       "o = new Acc2(1); Synchronize(o, Byte(1)); v = 2; for (i = 0; i < 4; i++) { o->add(i + 1); o->add(v - 1); o->get(); }"
       " out(o->put(0)); a = new Acc2(2); ConstCast(a, Byte(1)); Synchronize(v, Byte(1));"
       " for (i = 0; i < 4; i++) { a->add(i + 1); a->add(v * 2); out(a->put(i < 2)); } return o->add(0)->put(3);"},
      {"a collection due before the send",
       "o = new Acc2(0); for (i = 0; i < 3; i++) { Callback(\"cycles\"); o->add(i + 1); Callback(\"cycles\"); o->get(); } return o->put(0);"},
  };
  for (const auto& c : cases) {
    const std::string source = std::string(kPrelude) + kClass +
                               "cycles(; i, v) { for (i = 0; i < 30000; i++) { v = Vector(); v[0] = v; } }\n" +
                               "Main(; a, b, i, o, s, u, v) { cbn = 0; " + c.body + " }\n";
    ExpectTheSameEveryWay(source, c.what);
  }
}

// ---------------------------------------------------------------------------------------
// Recursion's own path: `f(n - k)` called as one step, the return of an argument, and the
// sum of two results returned at once. Every shape ends as the single instructions leave
// it: arguments across the 32-bit edges and of other types, a function whose global goes
// while it runs, an accumulator that holds a text before the call, monitored and flagged
// arguments, objects freed by the callee, results that are no plain INTEGER.
TEST_F(InterpreterDifferentialTest, RecursionCallsAndReturnsEndTheSameWithEveryInstructionAlone) {
  const char* const functions =
      "fibr(n) { if (n < 2) return n; return fibr(n - 1) + fibr(n - 2); }\n"
      "sub1(n) { return n; }\n"
      "pair(n) { if (n < 1) return n; return sub1(n - 1) + sub1(n - 2); }\n"
      "gone(n) { gone = 7; return n - 1; }\n"
      "swap(n) { swap = sub1; return n + 1; }\n"
      "freer(o, n) { FreeObject(o); return n; }\n"
      "obj2(o) { return o; }\n"
      "mixed(n) { if (n < 1) return \"t\" + n; return mixed(n - 1) + mixed(n - 2); }\n"
      "half(n) { if (n < 1) return 0.5; return half(n - 1) + half(n - 2); }\n"
      "firstof(a, b) { return a; }\n"
      "secondof(a, b) { return b; }\n"
      "textof(n) { return \"t\" + n; }\n";
  const struct {
    const char* what;
    const char* body;
  } cases[] = {
      {"recursion's results, and a sum of results that ends the run",
       "s = 0; for (i = 0; i < 12; i++) s = s + fibr(i); out(s); return fibr(15);"},
      {"arguments across the 32-bit edges",
       "a = -2147483647 - 1; b = 2147483647; out(pair(a)); out(pair(b)); out(sub1(a - 1)); out(sub1(b - 1));"
       " out(pair(a + 1)); out(pair(1)); out(pair(0)); return pair(b) + pair(a + 2);"},
      {"arguments of other types",
       "out(pair(\"ab\")); out(pair(2.5)); out(pair(nil)); out(pair(Byte(3))); out(sub1(1 < 2)); o = new Base(4);"
       " out(pair(o)); out(sub1(o)); return pair(3);"},
      {"results that are no plain INTEGER, summed and returned",
       "out(mixed(3)); out(half(4)); out(fibr(\"x\")); return mixed(2);"},
      {"a function whose global goes or changes while it runs",
       "out(gone(5)); out(gone); out(swap(5)); out(swap(5)); out(swap(\"q\")); return 1;"},
      {"an accumulator that holds a text, an object or a map before the call",
       "s = 0; for (i = 0; i < 6; i++) { v = \"x\" + i; s = s + pair(i - 1); o = new Base(i); s = s + pair(i + 1);"
       " m = Map(); m[1] = i; s = s + sub1(i - 2); } return s;"},
      {"monitored and flagged arguments",
       "k = 9; Synchronize(k, Byte(1)); out(pair(k)); out(sub1(k - 1)); t = 4; ConstCast(t, Byte(1));"
       " out(pair(t)); out(sub1(t)); Synchronize(k, Byte(0)); return pair(k) + pair(t);"},
      {"objects freed by the callee, and objects returned",
       "o = new Base(1); out(freer(o, 3)); out(IsNull(o)); o = new Mid(2); p = obj2(o); out(p->get());"
       " out(obj2(o)->get()); FreeObject(o); out(obj2(p)); return freer(new Leaf(1), 4);"},
      {"the return of one argument among others that hold texts and objects, and of a counted one",
       "for (i = 0; i < 4; i++) { out(firstof(\"a\" + i, new Base(i))); out(secondof(i - 1, \"b\" + i));"
       " o = new Mid(i); out(secondof(o, i)->get()); out(sub1(textof(i))); } return firstof(secondof(1, 2), 3);"},
      {"deep recursion through the call with its argument, each sum returned at once",
       "out(fibr(3)); out(deepr(400)); return deepr(900) - fibr(6);"},
  };
  for (const auto& c : cases) {
    const std::string source = std::string(kPrelude) + functions + "deepr(n) { if (n < 1) return 0; return deepr(n - 1) + 1; }\n" +
                               "Main(; a, b, i, k, m, o, p, s, t, v) { " + c.body + " }\n";
    ExpectTheSameEveryWay(source, c.what);
  }
}

// ---- the loop's remainder and the sum that runs its own loop step ----

// A sum into its left temporary whose loop step counts the sum's middle operand
// (`for (i = 0; i < n; i++) s = s + i % 7`, and the same while loop) runs the loop step
// in the same step: every operator and divisor the sum meets, counters and sums across
// the 32-bit edges, bounds that are the sum or the counter themselves, cells of other
// types or with flags, and collections due, end as the single instructions do.
TEST_F(InterpreterDifferentialTest, SumsThatRunTheirLoopStepEndAsEveryInstructionAlone) {
  // Dividends x divisors: each loop runs the counter over a range and sums `i % d` and
  // `i / d`, the three runs compared line by line.
  const char* const ranges[][2] = {{"(-2147483647 - 1)", "(-2147483647 - 1) + 24"},
                                   {"(-30)", "30"},
                                   {"2147483647 - 24", "2147483647"}};
  const char* const divisors[] = {"0",    "1",    "(-1)", "2",     "3",          "7",          "(-7)",
                                  "10",   "1000", "1023", "1024",  "1025",       "65536",      "2147483647",
                                  "(-2147483647 - 1)",  "(-3)", "16"};
  std::string table;
  for (const auto& range : ranges)
    for (const char* d : divisors) {
      std::string lo = range[0], hi = range[1];
      table += " s = 2147483600; n = " + hi + "; for (i = " + lo + "; i < n; i++) s = s + i % " + d + "; out(s);";
      table += " s = 0; for (i = " + lo + "; i < " + hi + "; i++) s = s + i / " + d + "; out(s);";
      table += " s = 0; i = " + lo + "; while (i < n) { s = s + i % " + d + "; i = i + 1; } out(s);";
      table += " s = 0; i = " + lo + "; while (i < " + hi + ") { s = s + i / " + d + "; i++; } out(s);\n";
    }
  table += " return s;";
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"dividends at the 32-bit edges by every kind of divisor", table},
      {"other operators, a temporary on the right, steps other than 1",
       "s = 0; for (i = 0; i < 50; i++) s = s + i * 99999999; out(s);\n for (i = 0; i < 50; i++) s = s + i & 6; out(s);"
       " for (i = 0; i < 50; i++) s = s + i ^ 5; out(s);\n for (i = 0; i < 50; i++) s = s + i | 9; out(s);"
       " for (i = 0; i < 50; i++) s = s + i - 3; out(s);\n k = 7; for (i = (-20); i < 20; i++) s = s + i % k; out(s);"
       " k = 0; for (i = (-20); i < 20; i++) s = s + i % k; out(s);\n k = (-1); for (i = (-20); i < 20; i++) s = s + i / k;"
       " out(s);\n for (i = 0; i < 50; i += 3) s = s + i % 4; out(s);\n i = 0; while (i < 50) { s = s + i % 5; i = i + 7; }"
       " out(s);\n i = 0; while (i < 50) { s = s + i % 5; i += 2; } out(s);\n return s;"},
      {"the bound is the sum or the counter",
       "s = 0; for (i = (-300); i < s; i++) s = s + i % 3; out(s);\n out(i); s = 0; i = (-300);"
       " while (i < s) { s = s + i % 4; i = i + 1; } out(s);\n out(i); for (i = 0; i < i; i++) s = s + i % 2;"
       " out(i); return s;"},
      {"the counter crosses INT32_MAX, counts down or goes by other tests",
       "s = 0; n = (-2147483647 - 1) + 5; for (i = 2147483640; i != n; i++) s = s + i % 7; out(s);"
       " for (i = 10; i > 0; i--) s = s + i % 3; out(s);\n for (i = 0; i <= 10; i++) s = s + i % 3; out(s);"
       " i = 0; while (i <= 10) { s = s + i % 4; i = i + 1; } out(s);\n i = 2147483647 - 3; k = 0;"
       " while (i < 2147483647 && k < 20) { s = s + i % 5; i = i + 1; k++; } out(i); return s;"},
      {"cells of other types before and during the loop",
       "s = 0.5; for (i = 0; i < 8; i++) s = s + i % 3; out(s);\n s = \"t\"; for (i = 0; i < 4; i++) s = s + i % 3; out(s);"
       " s = 0; for (i = 0.5; i < 6; i++) s = s + i % 4; out(s);\n n = 6.5; s = 0; for (i = 0; i < n; i++) s = s + i % 4;"
       " out(s);\n n = \"x\"; s = 0; for (i = 0; i < 3; i++) s = s + i % 4; out(s);\n n = 9; s = Byte(3);"
       " for (i = 0; i < n; i++) s = s + i % 2; out(s);\n s = 0; k = 2.5; for (i = 0; i < 9; i++) s = s + i % k; out(s);"
       " s = 0; i = 0; while (i < 9) { s = s + i % 4; i = i + 1; if (i == 4) i = 4.5; } out(s);\n out(i); return s;"},
      {"flagged and monitored sums, counters and bounds",
       "s = 0; Synchronize(s, Byte(1)); for (i = 0; i < 9; i++) s = s + i % 4; out(s);\n Synchronize(s, Byte(0));"
       " s = 0; Synchronize(i, Byte(1)); for (i = 0; i < 9; i++) s = s + i % 4; out(s);\n Synchronize(i, Byte(0));"
       " n = 9; Synchronize(n, Byte(1)); s = 0; for (i = 0; i < n; i++) s = s + i % 4; out(s);\n i = 0;"
       " while (i < n) { s = s + i % 3; i = i + 1; } out(s);\n ConstCast(s, Byte(1)); for (i = 0; i < 5; i++) s = s + i % 4;"
       " out(s);\n out(IsConstCast(s)); return s;"},
      {"objects in the accumulator and freed before the loop, collections due",
       "Vector(); s = 0; for (i = 0; i < 5; i++) s = s + i % 3; out(s);\n v = Vector(); v[0] = v; v = 0;"
       " Callback(\"cycles\"); for (i = 0; i < 5; i++) s = s + i % 3; out(s);\n Callback(\"cycles\"); i = 0;"
       " while (i < 5) { s = s + i % 3; i = i + 1; } out(s);\n for (k = 0; k < 3; k++) { v = Vector(); v[0] = v;"
       " for (i = 0; i < 3000; i++) s = s + i % 7; } return s;"},
      // `s = s + c` / `s = s - c` before the loop step of a while loop run it the same way.
      {"while loops adding a literal: the 32-bit edges, bounds of each kind, the counter alone",
       "s = 2147483600; i = 0; while (i < 100) { s = s + 3; i = i + 1; } out(s);\n s = (-2147483647); n = 50; i = 0;"
       " while (i < n) { s = s - 7; i++; } out(s);\n i = 2147483647 - 30; while (i < 2147483647) { s = s + 1; i = i + 1; }"
       " out(i);\n s = 200; i = 0; while (i < s) { s = s - 1; i = i + 1; } out(s);\n out(i); i = 0; while (i < i) { s = s + 1; i = i + 1; }"
       " out(i);\n s = 0; while (s < 10) { s = s + 2; s = s + 1; } out(s);\n i = 0; while (i < 10) { s = s + 1; i = i + 3; } out(s);\n"
       " i = 5; while (i < 3) { s = s + 1; i = i + 1; } out(s);\n return s;"},
      {"while loops adding a literal: other types, flags and collections",
       "s = 0.5; i = 0; while (i < 5) { s = s + 2; i = i + 1; } out(s);\n s = 0; i = 0.5; while (i < 5) { s = s + 2; i = i + 1; }"
       " out(s);\n n = 4.5; s = 0; i = 0; while (i < n) { s = s + 2; i = i + 1; } out(s);\n s = 0; i = 0;"
       " while (i < 9) { s = s + 2; i = i + 1; if (i == 4) i = \"x\"; } out(i);\n Synchronize(s, Byte(1)); i = 0;"
       " while (i < 5) { s = s - 2; i = i + 1; } out(s);\n Synchronize(s, Byte(0)); Synchronize(i, Byte(1)); i = 0;"
       " while (i < 5) { s = s + 2; i = i + 1; } out(s);\n Synchronize(i, Byte(0)); Callback(\"cycles\"); i = 0;"
       " while (i < 5) { s = s + 2; i = i + 1; } out(s);\n Vector(); i = 0; while (i < 5) { s = s + 2; i++; } return s;"},
      {"nested loops and sums over the outer counter",
       "s = 0; for (j = 0; j < 6; j++) for (i = 0; i < j; i++) s = s + i % 3; out(s);"
       " for (j = 0; j < 6; j++) { for (i = 0; i < 4; i++) s = s + j % 5; s = s + 1; } out(s);\n return s;"},
  };
  // cycles() leaves enough cycles behind for a collection to be due.
  const std::string prelude =
      std::string(kPrelude) + "cycles(; i, v) { for (i = 0; i < 30000; i++) { v = Vector(); v[0] = v; } }\n";
  for (const auto& c : cases) ExpectTheSameEveryWay(prelude + "Main(; i, j, k, n, s, v) { " + c.body + " }\n", c.what);
}

TEST_F(InterpreterDifferentialTest, LoopStepsDroppingWhatTheAccumulatorHeldEndTheSameWithEveryInstructionAlone) {
  // The loop step after a send, a text or an object drops the accumulator's value: a block
  // others hold too only loses a reference; a last reference (mk's object, a new text)
  // must still be released, and monitored cells keep their monitor's count.
  const char* const kClass = R"(
class Drop {
  n;
  add(k);
  get();
}
Drop::Drop() { n = 0; return this; }
Drop::add(k) { n = n + k; return this; }
Drop::get() { return n; }
mk(k; d) { d = new Drop(); return d->add(k); }
cycles(; i, v) { for (i = 0; i < 30000; i++) { v = Vector(); v[0] = v; } }
)";
  const struct {
    const char* what;
    const char* body;
  } cases[] = {
      {"a send's this that a temporary holds: for and while loops, sums after the send",
       "a = new Drop(); for (i = 0; i < 50; i++) a->add(i & 3); out(a->get());\n i = 0;"
       " while (i < 50) { a->add(i); i = i + 1; } out(a->get());\n i = 0; while (i < 50) { a->add(i); i = i + 3; }"
       " out(a->get());\n for (i = 0; i < 40; i++) { a->add(1); s = s + i % 3; } out(s);\n"
       " for (i = 40; i > 0; i--) a->add(2); out(a->get());\n b = a; for (i = 0; i < 9; i++) b->add(1);"
       " a = 0; for (i = 0; i < 9; i++) b->add(1); out(b->get()); return b->get();"},
      {"a send's result whose only reference the accumulator holds",
       "for (i = 0; i < 50; i++) mk(i); out(i);\n i = 0; while (i < 50) { mk(i); i = i + 1; } out(i);\n"
       " for (i = 0; i < 40; i++) { mk(i); s = s + i % 3; } out(s);\n for (i = 0; i < 40; i++) new Drop(); out(i);"
       " for (i = 0; i < 9; i++) mk(i)->add(i); return i;"},
      {"texts others hold and texts only the accumulator holds",
       "t = \"abc\"; for (i = 0; i < 50; i++) t; out(t);\n for (i = 0; i < 50; i++) t + i; out(t);\n i = 0;"
       " while (i < 50) { t + \"x\"; i = i + 1; } out(t);\n for (i = 0; i < 40; i++) { t; s = s + i % 3; } out(s);\n"
       " for (i = 0; i < 40; i++) { t + i; s = s + i % 3; } out(s);\n u = t; t = 0; for (i = 0; i < 9; i++) u; out(u);"
       " return u + s;"},
      {"monitored cells and collections due in the loop",
       "v = 5; Synchronize(v, Byte(1)); for (i = 0; i < 20; i++) v; out(v);\n a = new Drop(); Synchronize(a, Byte(1));"
       " for (i = 0; i < 20; i++) a->add(1); out(a->get());\n i = 0; while (i < 20) { a->add(2); i = i + 1; }"
       " out(a->get());\n Synchronize(a, Byte(0)); Callback(\"cycles\"); for (i = 0; i < 20; i++) a->add(1);"
       " out(a->get());\n for (k = 0; k < 3; k++) { w = Vector(); w[0] = w; for (i = 0; i < 3000; i++) mk(i); }"
       " return a->get();"},
  };
  for (const auto& c : cases)
    ExpectTheSameEveryWay(std::string(kPrelude) + kClass + "Main(; a, b, i, k, s, t, u, v, w) { s = 0; " + c.body + " }\n",
                          c.what);
}

// `if (n < k) return n;` as one step: the compare with its branch and, on the branch's
// side, the return of the same argument straight into the function's cell. Arguments
// across the 32-bit edges and of other types, flagged and monitored ones, a function
// whose global goes before the test, frames with temporaries or more arguments (which
// take the two steps), and a recursion down to the stack overflow.
TEST_F(InterpreterDifferentialTest, ComparesThatReturnTheirArgumentEndTheSameWithEveryInstructionAlone) {
  const char* const functions =
      "low(n) { if (n < 2) return n; return low(n - 1) + low(n - 2); }\n"
      "edge(n) { if (n < 2147483647) return n; return 0 - n; }\n"
      "neg(n) { if (n < 0) return n; return n + 1000; }\n"
      "goner(n) { goner = 0; if (n < 1) return n; return n + 1; }\n"
      "withtemp(n; t) { if (n < 3) return n; t = n; return t + 1; }\n"
      "second(m, n) { if (n < 3) return n; return m; }\n"
      "firstof2(n, m) { if (n < 3) return n; return m; }\n"
      "other(n, m) { if (n < 3) return m; return n; }\n"
      "down(n) { if (n < 1) return n; return down(n - 1) + 1; }\n"
      "across(n) { if (n < 1) return n; return neg(n - 1) + across(n - 1); }\n";
  const struct {
    const char* what;
    const char* body;
  } cases[] = {
      {"a recursion's leaves, and a leaf that ends the run",
       "s = 0; for (i = 0; i < 14; i++) s = s + low(i); out(s); out(low(-5)); return low(1);"},
      {"arguments at the 32-bit edges",
       "a = -2147483647 - 1; b = 2147483647; out(edge(a)); out(edge(b)); out(edge(b - 1)); out(neg(a)); out(neg(b));"
       " out(neg(0)); out(neg(-1)); out(low(a)); return edge(a + 1) + neg(-2147483647);"},
      {"arguments of other types",
       "out(low(1.5)); out(low(\"x\")); out(low(nil)); out(low(Byte(1))); out(neg(0.5 - 1)); o = new Base(3);"
       " out(IsNull(neg(o))); out(edge(\"t\" + 1)); out(low(1 < 2)); return low(2.5);"},
      {"flagged and monitored arguments",
       "k = 1; Synchronize(k, Byte(1)); out(low(k)); out(neg(k - 2)); t = -4; ConstCast(t, Byte(1)); out(neg(t));"
       " out(low(t)); Synchronize(k, Byte(0)); out(low(k)); return neg(t) + low(k);"},
      {"a function whose global goes before its test",
       "out(goner(0)); out(goner); goner = low; out(goner(1)); return low(0);"},
      {"frames with a temporary, with two arguments, and the other argument returned",
       "s = 0; for (i = 0; i < 6; i++) { s = s + withtemp(i) + second(i, i - 2) + firstof2(i, 40) + other(i, \"m\" + i);"
       " } out(s); out(second(\"a\", 1)); out(firstof2(1, \"b\")); return other(1, new Base(2))->get();"},
      {"an accumulator that holds a text or an object before the test",
       "v = \"x\"; for (i = 0; i < 5; i++) { v = v + i; s = neg(i - 3); o = new Base(i); s = s + low(i - 1); } return s;"},
      {"a recursion down to the stack overflow", "out(down(300)); return down(1000000);"},
      {"the second call of a sum down to the stack overflow", "out(across(200)); return across(1000000);"},
  };
  for (const auto& c : cases) {
    const std::string source =
        std::string(kPrelude) + functions + "Main(; a, b, i, k, o, s, t, v) { s = 0; " + c.body + " }\n";
    ExpectTheSameEveryWay(source, c.what);
  }
}

TEST_F(InterpreterDifferentialTest, TextsMadeFromALiteralAndATemporaryEndTheSameWithEveryInstructionAlone) {
  // `"k" + i` is made at once in the translated form: its text, capacity (SizeOf) and
  // sharing must be what LIT's copy and the append give, as map keys too, and every
  // other operand or literal must still take the single instructions' way.
  const struct {
    const char* what;
    const char* body;
  } cases[] = {
      {"the 32-bit edges and every digit count, stored, appended to and changed in place",
       "v = Vector(); v[0] = (-2147483647 - 1); v[1] = (-1); v[2] = 0; v[3] = 9; v[4] = 10; v[5] = 99;"
       " v[6] = 100; v[7] = 2147483647; v[8] = 123456789;\n"
       " for (k = 0; k < 9; k++) { i = v[k]; t = \"k\" + i; out(t); out(SizeOf(t)); out(StringLength(t));"
       " out(SizeOf(\"\" + i)); u = t; t = t + \"x\"; out(t); out(u); out(SizeOf(t)); t[0] = 65; out(t); }\n"
       " return t;"},
      {"literals empty, non-ASCII, at the longest fused length and past it",
       "for (i = 7; i < 10; i++) { out(\"\" + i); out(SizeOf(\"\" + i)); out(\"\xC3\xA9\xE2\x82\xAC\" + i);"
       " out(SizeOf(\"\xC3\xA9\xE2\x82\xAC\" + i));\n"
       " t = \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\" + i;"
       " out(t); out(SizeOf(t));\n"
       " t = \"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\" + i;"
       " out(t); out(SizeOf(t)); } return t;"},
      {"other types, flags and monitors in the temporary",
       "v = Vector(); v[0] = 2.5; v[1] = \"x\"; v[2] = Byte(7); v[3] = 0; v[4] = Vector(); v[5] = (-4);\n"
       " for (k = 0; k < 6; k++) { i = v[k]; out(\"k\" + i); out(SizeOf(\"k\" + i)); }\n i = 3; Synchronize(i, Byte(1));"
       " for (k = 0; k < 3; k++) out(\"k\" + i); Synchronize(i, Byte(0)); ConstCast(i, Byte(1)); out(\"k\" + i);"
       " ConstCast(i, Byte(0));\n i = 8; t = 0; Synchronize(t, Byte(1)); for (k = 0; k < 3; k++) t = \"m\" + i; out(t);"
       " Synchronize(t, Byte(0)); return \"k\" + i;"},
      {"map keys made apart: inserts, reads, removal and re-insert, growth, collections due",
       "m = Map(); for (i = (-3); i < 3000; i++) m[\"k\" + i] = i & 255; s = 0;"
       " for (i = (-3); i < 3000; i++) s = s + m[\"k\" + i]; out(s);\n t = \"k\"; t = t + 17; out(m[t]);"
       " out(m[\"k2999\"]); out(MapHasKey(m, \"k-3\")); out(MapHasKey(m, \"k3000\"));\n"
       " MapRemoveKey(m, \"k5\"); i = 5; out(MapHasKey(m, \"k\" + i)); m[\"k\" + i] = 50; out(m[\"k5\"]);\n"
       " t = \"k\" + 1; m[t] = 99; t[1] = 50; out(t); out(m[\"k1\"]); out(m[\"k2\"]);\n"
       " Callback(\"cycles\"); for (i = 0; i < 2000; i++) m[\"n\" + i] = \"v\" + i; out(m[\"n1999\"]);"
       " for (i = 0; i < 2000; i++) s = s + StringLength(m[\"n\" + i]); out(s); return s;"},
      {"the result's tails: a store, a member store, a branch and a return",
       "s = 0; for (i = 0; i < 20; i++) { t = \"k\" + i; if (\"k\" + i) s = s + 1; } out(t); out(s);"
       " out(first(\"r\" + i)); d = new Holder(); d->set(i); out(d->get()); return str(i);"},
  };
  const std::string prelude = std::string(kPrelude) +
                              "cycles(; i, v) { for (i = 0; i < 30000; i++) { v = Vector(); v[0] = v; } }\n"
                              "str(n) { return \"s\" + n; }\n"
                              "class Holder {\n  h;\n  set(k);\n  get();\n}\n"
                              "Holder::Holder() { h = 0; return this; }\n"
                              "Holder::set(k) { h = \"h\" + k; return this; }\n"
                              "Holder::get() { return h; }\n";
  for (const auto& c : cases)
    ExpectTheSameEveryWay(prelude + "Main(; d, i, k, m, s, t, u, v) { " + c.body + " }\n", c.what);
}

// A loop whose body is only `m[i] = v` or `s = s + m[i]` (`s - m[i]`) under its counter runs
// the element access and the loop step in one step: for and while loops, `i = i + 1` and
// `i++`, bounds of each kind, every form of written value, keys at the 32-bit edges and
// past the direct part, values, maps, counters and bounds of other types or with flags,
// a monitor or a closed map, and collections due, end as the single instructions leave
// them.
TEST_F(InterpreterDifferentialTest, ElementLoopsEndAsEveryInstructionAlone) {
  // {what, body}
  const char* const cases[][2] = {
      {"for and while loops of each step and bound, written and read back",
       "m = Map(); for (i = 0; i < 300; i = i + 1) m[i] = i & 255; n = 600; for (i = 300; i < n; i++) m[i] = i;"
       " i = 600; while (i < 900) { m[i] = 7; i = i + 1; } i = 900; while (i < n + 400) { m[i] = i - 5; i++; }"
       " show(m, 0, 1000, 37);\n s = 0; for (i = 0; i < 1000; i = i + 1) s = s + m[i]; out(s);"
       " for (i = 0; i < n; i++) s = s - m[i]; out(s); i = 0; while (i < 1000) { s = s + m[i]; i++; } out(s);"
       " i = 0; while (i < n) { s = s - m[i]; i = i + 1; } out(s);\n"
       " for (i = 0; i < 10; i = i + 3) m[i] = 1; i = 5; while (i < 3) { m[i] = 2; i++; } for (i = 0; i < i; i++) m[i] = 3;"
       " show(m, 0, 12, 1); return s;"},
      {"every form of value: literals, temporaries, operators at the 32-bit edges, errors",
       "m = Map(); v = 2147483000; for (i = 0; i < 20; i++) m[i] = v; for (i = 20; i < 40; i++) m[i] = i + 2147483627;"
       " for (i = 40; i < 60; i++) m[i] = i - 2147483647; for (i = 60; i < 80; i++) m[i] = i | 5;"
       " for (i = 80; i < 100; i++) m[i] = i ^ 9; for (i = 100; i < 120; i++) m[i] = i * 99999999;"
       "\n for (i = 120; i < 140; i++) m[i] = i >= 130; for (i = 140; i < 160; i++) m[i] = i << 28;"
       " for (i = 160; i < 180; i++) m[i] = i % 7; for (i = 180; i < 185; i++) m[i] = i / 0;"
       " for (i = 185; i < 190; i++) m[i] = -2147483647 - 1; show(m, 0, 190, 3);\n"
       " s = 2147483600; for (i = 0; i < 40; i++) s = s + m[i]; out(s); s = -2147483600; for (i = 40; i < 60; i++) s = s - m[i];"
       " out(s); return s;"},
      {"keys at the 32-bit edges, past the direct part, equal keys and removals",
       "m = Map(); for (i = 2147483637; i < 2147483647; i++) m[i] = i; n = -2147483647 - 1;"
       " for (i = n; i < n + 10; i = i + 1) m[i] = 3; for (i = 0; i < 10; i++) m[i] = i; for (i = 1000; i < 1010; i++) m[i] = i;"
       " for (i = 10; i < 20; i++) m[i] = i; for (i = -5; i < 5; i++) m[i] = i * 2; MapRemoveKey(m, 3);"
       " for (i = 2; i < 6; i++) m[i] = 40;\n s = 0; for (i = 2147483637; i < 2147483647; i++) s = s + m[i]; out(s);"
       " for (i = n; i < n + 10; i++) s = s + m[i]; out(s); for (i = -5; i < 20; i++) s = s + m[i]; out(s);"
       " for (i = 1000; i < 1010; i++) s = s - m[i]; out(s); out(m[2147483646]); out(m[n]); out(m[3]); out(m[-5]);"
       " m = Map(); for (i = 0; i < 5000; i++) m[i] = i; s = 0; for (i = 0; i < 5000; i++) s = s + m[i]; return s;"},
      {"values and keys of other types, missing entries, before and during the loop",
       "m = Map(); for (i = 0; i < 20; i++) m[i] = i; m[5] = \"t\"; m[6] = 2.5; MapRemoveKey(m, 7); m[8] = m;"
       " s = 0; for (i = 0; i < 5; i++) s = s + m[i]; out(s); for (i = 0; i < 7; i++) s = s + m[i]; out(s);"
       "\n s = 0; for (i = 6; i < 7; i++) s = s + m[i]; out(s); s = 0; for (i = 7; i < 8; i++) s = s + m[i]; out(s);"
       " s = 1.5; for (i = 0; i < 4; i++) s = s + m[i]; out(s); s = \"x\"; for (i = 0; i < 4; i++) s = s + m[i]; out(s);"
       "\n v = \"text\"; for (i = 20; i < 24; i++) m[i] = v; v = m; for (i = 24; i < 26; i++) m[i] = v; v = 2.5;"
       " for (i = 26; i < 28; i++) m[i] = v; for (i = 0.5; i < 3; i++) m[i] = 9; for (i = 0; i < 2.5; i++) m[i] = 8;"
       "\n n = \"5\"; for (i = 0; i < n; i++) m[i] = 6; show(m, 0, 28, 1); out(m[0.5]); out(m[1.5]); m[8] = 0;"
       " v = 0; return s;"},
      {"collections that are no open map: replaced, freed, other types",
       "m = Vector(); for (i = 0; i < 5; i++) m[i] = i; s = 0; for (i = 0; i < 5; i++) s = s + m[i]; out(s);"
       " m = Map(); FreeObject(m); for (i = 0; i < 3; i++) m[i] = i; for (i = 0; i < 3; i++) s = s + m[i]; out(s);"
       "\n m = \"abc\"; for (i = 0; i < 3; i++) s = s + m[i]; out(s); m = nil; for (i = 0; i < 3; i++) m[i] = i; out(m);"
       " m = Map(); n = m; for (i = 0; i < 5; i++) m[i] = i; m = 0; for (i = 0; i < 5; i++) s = s + n[i]; out(s);"
       " return s;"},
      {"monitored and const-cast maps, counters, bounds, sums and values",
       "m = Map(); Synchronize(m, Byte(1)); for (i = 0; i < 9; i++) m[i] = i; for (i = 0; i < 9; i++) s = s + m[i];"
       " out(s); Synchronize(m, Byte(0)); ConstCast(m, Byte(1)); for (i = 0; i < 9; i++) m[i] = 2; s = 0;"
       " for (i = 0; i < 9; i++) s = s + m[i]; out(s);\n m = Map(); Synchronize(i, Byte(1));"
       " for (i = 0; i < 9; i++) m[i] = i; for (i = 0; i < 9; i++) s = s + m[i]; out(s); Synchronize(i, Byte(0));"
       "\n n = 9; Synchronize(n, Byte(1)); for (i = 0; i < n; i++) m[i] = 1; i = 0; while (i < n) { s = s + m[i]; i++; }"
       " out(s); Synchronize(s, Byte(1)); for (i = 0; i < 9; i++) s = s + m[i]; out(s); Synchronize(s, Byte(0));"
       "\n ConstCast(s, Byte(1)); for (i = 0; i < 9; i++) s = s - m[i]; out(s); out(IsConstCast(s)); v = 4;"
       " Synchronize(v, Byte(1)); for (i = 0; i < 9; i++) m[i] = v; show(m, 0, 9, 1); return s;"},
      {"the bound is the sum, the key or another temporary; nested loops; keys other than the counter",
       "m = Map(); for (i = 0; i < 50; i++) m[i] = 1; s = 5; for (i = 0; i < s; i++) s = s + m[i]; out(s); out(i);"
       " i = 0; while (i < s) { s = s - m[i]; i = i + 1; } out(s); out(i);\n"
       " for (j = 0; j < 5; j++) for (i = 0; i < 6; i++) m[i] = j; show(m, 0, 8, 1); k = 3;"
       " for (i = 0; i < 6; i++) m[k] = i; for (i = 0; i < 6; i++) s = s + m[k]; out(s);"
       "\n for (j = 0; j < 4; j++) for (i = j; i < 8; i++) s = s + m[i]; out(s); for (i = 0; i < 6; i++) m[i] = i & j;"
       " show(m, 0, 8, 1); return s;"},
      {"objects in the accumulator and collections due on the way back",
       "m = Map(); Vector(); for (i = 0; i < 5; i++) m[i] = i; Map(); for (i = 0; i < 5; i++) s = s + m[i]; out(s);"
       "\n Callback(\"cycles\"); for (i = 0; i < 5; i++) m[i] = 2; Callback(\"cycles\"); for (i = 0; i < 5; i++) s = s + m[i];"
       " out(s);\n for (k = 0; k < 3; k++) { v = Vector(); v[0] = v; for (i = 0; i < 3000; i++) m[i] = i & 15;"
       " w = Vector(); w[0] = w; for (i = 0; i < 3000; i++) s = s + m[i]; } out(s); return s;"},
  };
  // show() prints every step-th entry; cycles() leaves enough cycles behind for a
  // collection to be due.
  const std::string prelude =
      std::string(kPrelude) +
      "show(m, lo, hi, step; i, t) { t = \"\"; for (i = lo; i < hi; i += step) t = t + \",\" + m[i]; out(t); }\n"
      "cycles(; i, v) { for (i = 0; i < 30000; i++) { v = Vector(); v[0] = v; } }\n";
  for (const auto& c : cases)
    ExpectTheSameEveryWay(prelude + "Main(; i, j, k, m, n, s, v, w) { s = 0; " + c[1] + " }\n", c[0]);
}

// ---------------------------------------------------------------------------------------
// `return this` and `return n` (a member) from a method: the result goes from its cell into
// the function's cell at once. Receivers of other classes and a subclass's redefined method, counted arguments
// and temporaries released on the way out, receivers whose last other reference the
// method drops, results only the caller holds, too many and too few arguments, a static
// method returning its last argument, monitored and const-cast receivers, an accumulator
// holding a send's result before the return, frames the bytecode laid, the stack overflow;
// members of every type, monitored and flagged, and receivers freed as the frame goes.
TEST_F(InterpreterDifferentialTest, MethodsReturningThisOrAMemberEndTheSameWithEveryInstructionAlone) {
  const char* const kClass = R"(
cycles(; i, v) { for (i = 0; i < 30000; i++) { v = Vector(); v[0] = v; } }
class Ret {
  n;
  s;
  add(k);
  two(a, b);
  keep(t);
  tmp(k);
  drop(k);
  chain(k);
  deep(k);
  last(a, b);
  get();
  gets();
  tmpget(k);
  after(k);
  deepn(k);
  flag(k);
  static make();
}
class Ret2 : Ret {
  e;
}
Ret::Ret(x) { n = x; s = 0; return this; }
Ret::add(k) { n = n + k; return this; }
Ret::two(a, b) { n = n + a; s = b; return this; }
Ret::keep(t) { return this; }
Ret::tmp(k; u, w) { u = "t" + k; w = new Ret(k); s = w; return this; }
Ret::drop(k) { gret = 0; n = n + k; return this; }
Ret::chain(k; t) { t = this; t->add(k); return this; }
Ret::deep(k; t) { t = this; t->deep(k + 1); return this; }
Ret::last(a, b) { return b; }
Ret::get() { return n; }
Ret::gets() { return s; }
Ret::tmpget(k; u, w) { u = "x" + n; w = new Ret(k); return n; }
Ret::after(k; t) { t = this; t->add(k); return n; }
Ret::deepn(k; t) { t = this; t->deepn(k + 1); return n; }
Ret::flag(k) { if (k == 1) Synchronize(n, Byte(1)); if (k == 2) ConstCast(n, Byte(1)); if (k == 3) Synchronize(n, Byte(0)); return n; }
Ret::make(a) { return a; }
Ret2::Ret2(x) { Ret*->Ret(x); e = 0; return this; }
Ret2::add(k) { e = e + 1; n = n - k; return this; }
)";
  const struct {
    const char* what;
    const char* body;
  } cases[] = {
      {"receivers of two classes in turn, the subclass's own method, results sent on",
       "a = new Ret(1); b = new Ret2(2); for (i = 0; i < 20; i++) { o = a; if (i % 3 == 1) o = b; o->add(i & 3);"
       " o->add(i + 1)->add(1); out(o->add(0)->get()); } out(a->get()); out(b->get()); return b->add(1)->get();"},
      {"counted and other arguments, the 32-bit edges, texts and objects in temporaries",
       "o = new Ret(2147483647); for (i = 0; i < 8; i++) { o->two(i, \"t\" + i); o->keep(\"x\" + i); o->keep(new Ret(i));"
       " o->add(2147483647); o->add(-2147483647 - 1); o->tmp(i); o->keep(o); o->add(1.5); out(o->get()); o->add(\"s\");"
       " out(o->get()); o = new Ret(i); } return o->get();"},
      {"receivers whose other references go while the method runs, results only the caller holds",
       "for (i = 0; i < 10; i++) { gret = new Ret(i); gret->drop(i); out(IsObject(gret)); (new Ret(i))->add(i);"
       " out((new Ret2(i))->add(i)->get()); o = new Ret(i); v = o->add(1); o = 0; out(v->get()); v = 0; }"
       " return i;"},
      {"too many and too few arguments, a static method returning its last argument",
       "o = new Ret(1); for (i = 0; i < 6; i++) { out(o->add(1, 2)->get()); out(o->last(i, i + 1)); out(o->last(i));"
       " out(Ret::make(i)); out(Ret::make(\"m\" + i)); out(Ret::make(o)->get()); out(o->keep()->get()); }"
       " return o->get();"},
      {"monitored and const-cast receivers, a send's result in the accumulator, collections due",
       "o = new Ret(1); Synchronize(o, Byte(1)); for (i = 0; i < 5; i++) { o->add(i); o->chain(i); } out(o->get());"
       " a = new Ret(2); ConstCast(a, Byte(1)); for (i = 0; i < 5; i++) { a->add(i); out(a->chain(i)->get()); }"
       " for (i = 0; i < 4; i++) { Callback(\"cycles\"); o->chain(i); a->add(i); } return a->get() + o->get();"},
      {"a receiver not in a temporary (the send's other path), and recursion to the stack overflow",
       "gret = new Ret(3); for (i = 0; i < 5; i++) { gret->add(i); out(gret->chain(i)->get()); }"
       " o = new Ret(0); out(o->deep(0)); return gret->get();"},
      {"members of every type, a receiver freed as the frame goes, counted temporaries",
       "o = new Ret(1); for (i = 0; i < 9; i++) { o->add(2147483647); out(o->get()); out(o->tmpget(i)); o->two(i, \"s\" + i);"
       " out(o->gets()); o->two(0, i * 0.5); out(o->gets()); o->two(0, nil); out(o->gets()); o->two(0, new Ret(i));"
       " out(o->gets()->get()); o->two(0, Byte(i)); out(o->gets()); out((new Ret(i))->get()); out((new Ret2(i))->gets());"
       " out(o->get(1, 2)); } return o->get();"},
      {"monitored and const-cast members and receivers, a send's result in the accumulator, the stack overflow",
       "o = new Ret(5); for (i = 0; i < 6; i++) { out(o->flag(i)); out(o->after(i)); o->add(1); out(o->get()); }"
       " Synchronize(o, Byte(1)); for (i = 0; i < 3; i++) out(o->get() + o->after(1)); Synchronize(o, Byte(0));"
       " out(o->deepn(0)); return o->get();"},
  };
  for (const auto& c : cases)
    ExpectTheSameEveryWay(std::string(kPrelude) + kClass + "Main(; a, b, i, o, v) { gret = 0; " + c.body + " }\n",
                          c.what);
}

// ---------------------------------------------------------------------------------------
// A for loop whose whole body is a send from a temporary: the way back counts and tests at
// once and leaves the send's result for the next send to let go of. Counters `i++` and
// `i = i + 2`, bounds a literal, a temporary, the counter's own edge and a double; receivers
// of other classes and types in turn, a method that returns a fresh object, a text or
// nothing counted, receivers freed by the method, collections due and the stack overflow
// inside the loop, and what the accumulator holds once the loop ends.
TEST_F(InterpreterDifferentialTest, ForLoopsOfASendEndTheSameWithEveryInstructionAlone) {
  const struct {
    const char* what;
    const char* body;
  } cases[] = {
      {"counters by one and by two, bounds a literal, a temporary and the counter's edge",
       "o = new Lp(0); for (i = 0; i < 100; i++) o->add(i & 3); out(o->get()); out(i);\n"
       " for (i = 0; i < 101; i = i + 2) o->add(i | 1); out(o->get()); out(i);\n b = 57;"
       " for (i = 0; i < b; i++) o->add(i); out(o->get()); for (i = 1; i < b; i = i + 2) o->add(i); out(i);\n"
       " for (i = 2147483640; i < 2147483647; i++) o->add(1); out(i); b = 2.5; for (i = 0; i < b; i++) o->add(1);"
       " out(i); for (i = 5; i < 5; i++) o->add(1); out(after(i)); return o->get();"},
      {"receivers of other classes and types in turn, the loop's value afterwards",
       "a = new Lp(1); c = new Lp2(2); o = a; for (i = 0; i < 30; i++) o->add(i + 1); out(a->get());\n"
       " for (i = 0; i < 12; i++) { o = a; if (i % 3 == 1) o = c; if (i == 7) o = 5; if (i == 8) o = \"s\";"
       " for (k = 0; k < 4; k++) o->add(k); } out(a->get()); out(c->get()); for (i = 0; i < 3; i++) o->get();"
       " out(after(o->get())); return c->get();"},
      {"results the accumulator alone holds: fresh objects, texts, integers",
       "o = new Lp(3); for (i = 0; i < 40; i++) o->fresh(i); out(i); for (i = 0; i < 40; i++) o->text(i);"
       " out(i); for (i = 0; i < 40; i++) o->num(i - 2147483647); out(o->get()); for (i = 0; i < 3; i++) o->fresh(i + 1);"
       " v = after(i); return v;"},
      {"receivers freed by the method, collections due, monitored receivers, the stack overflow",
       "for (i = 0; i < 200; i++) { gloop = new Lp(i); o = gloop; gloop = 0; o->gc(i); } out(i);"
       " o = new Lp(1); for (i = 0; i < 200; i++) o->gc(i); out(o->get());\n Synchronize(o, Byte(1));"
       " for (i = 0; i < 20; i++) o->add(1); out(o->get()); Synchronize(o, Byte(0)); for (i = 0; i < 3; i++) o->deep(0);"
       " return o->get();"},
  };
  const char* const kClass = R"(
cycles(; i, v) { for (i = 0; i < 3000; i++) { v = Vector(); v[0] = v; } }
class Lp {
  n;
  add(k);
  fresh(k);
  text(k);
  num(k);
  deep(k);
  gc(k);
  get();
}
class Lp2 : Lp {
  e;
}
Lp::Lp(x) { n = x; return this; }
Lp::add(k) { n = n + k; return this; }
Lp::fresh(k) { return new Lp(k); }
Lp::text(k) { return "t" + k; }
Lp::num(k) { n = n + k; return n; }
Lp::deep(k; t) { t = this; for (k = 0; k < 2; k++) t->deep(k); return this; }
Lp::gc(k) { if (k % 50 == 0) cycles(); gloop = 0; return this; }
Lp::get() { return n; }
Lp2::Lp2(x) { Lp*->Lp(x); e = 0; return this; }
Lp2::add(k) { e = e + k; n = n - 1; return this; }
after(x) { return x; }
)";
  for (const auto& c : cases)
    ExpectTheSameEveryWay(std::string(kPrelude) + kClass + "Main(; a, b, c, i, k, o, v) { gloop = 0; " + c.body + " }\n",
                          c.what);
}

// `newmap()` and `settle(m)` (for a map just emptied) of the map programs: fresh maps, and
// maps made to leave the packed form before their first entry. One line each, so that every
// line number stays where it was, with the same names (a name is a block of its own).
const char* const kPackableMaps =
    "newmap() { return Map(); } settle(m) { if (IsNull(m)) { m[\"_\"] = 0; MapRemoveKey(m, \"_\"); } return m; }\n";
const char* const kMapsInNodes =
    "newmap() { return settle(Map()); } settle(m) { if (!IsNull(m)) { m[\"_\"] = 0; MapRemoveKey(m, \"_\"); } return m; }\n";

// ---------------------------------------------------------------------------------------
// Maps whose entries so far are INTEGER keys in order keep them in a compact form of
// their own; nothing a program sees may depend on it. Each program runs with maps made
// fresh (`newmap()` is Map(), `settle(m)` leaves an emptied map as it is) and with maps
// that left that form before their first entry (a text key added and removed), each way
// with and without the translated form and with the trace: the same result, lines,
// errors and live blocks after a collection, every time.
TEST_F(InterpreterDifferentialTest, MapsEndTheSameWhicheverFormTheyKeep) {
  // {what, body}
  const char* const cases[][2] = {
      {"filled by loops from 0, from 1, from a negative key and across the 32-bit edge, read back",
       "for (j = 0; j < 3; j++) { k = j == 2 ? -40 : j; m = newmap(); for (i = k; i < k + 300; i++) m[i] = i * 3;"
       " s = 0; for (i = k; i < k + 300; i++) s = s + m[i]; i = k; while (i < k + 300) { s = s - m[i]; i = i + 1; }"
       " out(s); out(m[k - 1]); out(m[k + 300]); out(m[k + 299]); out(SizeOf(m)); }\n"
       " k = 2147483600; m = newmap(); for (i = 0; i < 100; i++) m[k + i] = i; s = 0;"
       " for (i = 0; i < 100; i++) s = s + m[k + i]; out(s); out(m[-2147483647 - 1]); out(m[2147483647]);"
       " out(m[k + 100]); out(m[k - 1]); m[k + 100] = 7; m[k + 50] = 8; out(m[k + 100]); out(m[k + 50]); return s;"},
      {"other keys after the integers in order: texts, doubles, DWORDs, bytes; then read again",
       "m = newmap(); for (i = 0; i < 50; i++) m[i] = i; out(m[\"3\"]); out(m[3.0]); out(m[DWORD(3)]); out(m[3]);"
       " m[\"t\"] = 1; m[50] = 50; m[3.0] = \"d\"; m[DWORD(4)] = \"w\"; m[Byte(5)] = \"b\"; m[51] = 51;"
       " s = 0; for (i = 0; i < 52; i++) s = s + m[i]; out(s); out(m[\"t\"]); out(m[3.0]); out(m[DWORD(4)]);"
       " out(m[Byte(5)]); out(m[4]); out(SizeOf(m)); return s;"},
      {"equal keys, keys ahead of their turn, removals of the earliest entry",
       "m = newmap(); for (i = 0; i < 20; i++) m[i] = i; m[5] = 99; out(m[5]); MapRemoveKey(m, 5); out(m[5]);"
       " MapRemoveKey(m, 5); out(m[5]); m[22] = 1; m[20] = 2; m[21] = 3; out(MapRemoveKey(m, 40));"
       " for (i = 0; i < 23; i++) { v = m[i]; s = s * 3 + (IsNull(v) ? 1000 : v); } out(s);"
       "\n n = newmap(); for (i = 0; i < 10; i++) n[i] = i; for (i = 0; i < 10; i++) n[i] = -i; MapRemoveKey(n, 9);"
       " n[10] = 10; for (i = 0; i < 11; i++) out(n[i]); return SizeOf(n);"},
      {"counted and flagged values after a packed run; maps in maps; cycles for the collector",
       "m = newmap(); for (i = 0; i < 30; i++) m[i] = i; m[30] = \"x\"; m[31] = 2.5; n = newmap(); n[0] = m; m[32] = n;"
       " m[33] = m; out(m[30]); out(m[32][0][30]); out(m[33][31]); v = 4; Synchronize(v, Byte(1)); m[34] = v;"
       " w = 5; ConstCast(w, Byte(1)); m[35] = w; out(m[34] + m[35]); out(IsConstCast(m[35]));"
       "\n for (j = 0; j < 200; j++) { n = newmap(); for (i = 0; i < 20; i++) n[i] = i; w = Vector(); w[0] = w; w[1] = n;"
       " n[20] = w; } m = nil; n = nil; w = nil; v = nil; Callback(\"cycles\"); return s;"},
      {"keys with flags: a const-cast and a synchronized key, among keys in order",
       "m = newmap(); for (i = 0; i < 5; i++) m[i] = i; k = 5; ConstCast(k, Byte(1)); m[k] = 50; m[6] = 60; out(m[5]);"
       " out(m[6]); n = newmap(); k = 0; Synchronize(k, Byte(1)); n[k] = 1; n[1] = 2; out(n[0] + n[1]);"
       " Synchronize(k, Byte(0)); ConstCast(k, Byte(0)); w = newmap(); w[0] = 1; w[1] = 2; ConstCast(w, Byte(1));"
       " w[2] = 3; out(w[2]); out(SizeOf(w)); return m[5] + m[6] + SizeOf(m);"},
      {"the built-ins on packed maps: add, find, has, remove, an empty map, a refused key last",
       "m = newmap(); out(MapHasKey(m, 0)); out(MapFindByKey(m, 0)); for (i = 0; i < 10; i++) MapAddKey(m, i, i * i);"
       " out(MapFindByKey(m, 3)); out(MapHasKey(m, 10)); out(MapHasKey(m, DWORD(3))); out(MapHasKey(m, 9));"
       " MapAddKey(m, 10, 100); MapAddKey(m, 12, 1); out(MapRemoveKey(m, 11)); out(MapRemoveKey(m, 0));"
       " out(m[0]); out(m[1]); out(m[12]); out(SizeOf(m));\n n = newmap(); MapAddKey(n, 0, 1); MapAddKey(n, 1, \"t\");"
       " out(MapFindByKey(n, 1)); out(MapHasKey(n, Queue())); return 0;"},
      {"emptied and filled again from another first key; a freed packed map",
       "m = newmap(); for (i = 0; i < 40; i++) m[i] = i; out(m[39]); MapClear(m); settle(m); out(m[0]); out(SizeOf(m));"
       " for (i = 5; i < 40; i++) m[i] = -i; out(m[4]); out(m[5]); out(m[39]); out(SizeOf(m)); MapClear(m);"
       " settle(m); m[7] = 1; m[8] = 2; m[7] = 3; out(m[7]); out(m[8]); MapRemoveKey(m, 7); out(m[7]);"
       "\n MapClear(m); settle(m); m[-1] = 1; m[0] = 2; out(m[-1] + m[0]); n = m; FreeObject(m); out(IsNull(m));"
       " out(n[0]); return 1;"},
      {"values from reads of the same map, while loops, nested loops, and read loops that stop",
       "m = newmap(); m[0] = 1; for (i = 1; i < 100; i++) m[i] = m[i - 1] * 3 + 1; out(m[99]); i = 0;"
       " while (i < 500) { m[i + 100] = i & 7; i++; } for (j = 0; j < 3; j++) for (i = 0; i < 10; i++) m[i] = j;"
       " s = 0; for (i = 0; i < 600; i++) s = s + m[i]; out(s); s = 0; for (i = 0; i < 602; i++) s = s + m[i];"
       " out(s); return s;"},
      {"a large map outgrows its first arrays, then a text key turns it into nodes",
       "m = newmap(); for (i = 0; i < 40000; i++) m[i] = i & 1023; s = 0; for (i = 0; i < 40000; i++) s = s + m[i];"
       " out(s); m[\"x\"] = 1; s = 0; for (i = 0; i < 40000; i += 7) s = s + m[i]; out(s); out(m[39999]);"
       " out(m[40000]); out(m[\"x\"]); out(SizeOf(m)); return s;"},
  };
  const std::string helpers =
      "cycles(; i, v) { for (i = 0; i < 30000; i++) { v = Vector(); v[0] = v; } }\n";
  // The live blocks are counted beyond those of the same prelude under an empty Main.
  const std::string packable = kPackableMaps, inNodes = kMapsInNodes;
  const Mode modes[3] = {Mode::Default, Mode::Untranslated, Mode::Traced};
  const std::string prelude = std::string(kPrelude) + helpers;
  std::map<const std::string*, size_t> empty;
  for (const std::string* form : {&packable, &inNodes})
    empty[form] = RunProgram(prelude + *form + "Main() { return 0; }\n", Mode::Traced).liveBlocks;
  auto beyondPrelude = [&](const Outcome& run, const std::string& form) {
    return static_cast<long>(run.liveBlocks) - static_cast<long>(empty[&form]);
  };
  for (const auto& c : cases) {
    const std::string main = "Main(; i, j, k, m, n, s, v, w) { s = 0; " + std::string(c[1]) + " }\n";
    const Outcome reference = RunProgram(prelude + inNodes + main, Mode::Traced);
    EXPECT_EQ(reference.compileError, "") << c[0];
    EXPECT_NE(reference.result + reference.exception, "") << c[0];
    for (const std::string* form : {&packable, &inNodes}) {
      for (Mode mode : modes) {
        const Outcome run = RunProgram(prelude + *form + main, mode);
        const std::string how = std::string(c[0]) + (form == &packable ? ", fresh maps" : ", maps in nodes") +
                                ", way " + std::to_string(static_cast<int>(mode));
        EXPECT_EQ(run.exception, reference.exception) << how;
        if (reference.exception.empty()) {
          EXPECT_EQ(run.result, reference.result) << how;  // else it shows an address
        }
        EXPECT_EQ(run.lines, reference.lines) << how;
        EXPECT_EQ(run.runError, reference.runError) << how;
        EXPECT_EQ(beyondPrelude(run, *form), beyondPrelude(reference, inNodes)) << how;
      }
    }
  }
}

// Generated map programs, fresh maps against maps made to leave the packed form first:
// runs of keys in order written by loops and single writes, reads and sums, keys out of
// turn and of other types, removals, emptying, copies of the map cell and new maps, from
// first keys at 0, 1, below 0 and just under the 32-bit edge.
TEST_F(InterpreterDifferentialTest, GeneratedMapProgramsEndTheSameWhicheverFormTheMapsKeep) {
  const std::string prelude =
      std::string(kPrelude) +
      "show(m, lo, n; i, t) { t = \"\"; for (i = 0; i < n; i++) t = t + \",\" + m[lo + i]; out(t); }\n";
  const std::string packable = kPackableMaps, inNodes = kMapsInNodes;
  auto literal = [](int64_t k) {
    int32_t v = static_cast<int32_t>(static_cast<uint32_t>(k));
    return v == INT32_MIN ? std::string("(-2147483647 - 1)") : std::to_string(v);
  };
  const char* const values[] = {"i", "i * 3", "7", "v", "\"t\"", "2.5", "i & 3", "-i"};
  const int64_t bases[] = {0, 1, -5, 2147483640};
  for (int p = 0; p < 40; ++p) {
    Random random(7000 + static_cast<uint64_t>(p));
    const int64_t base = bases[p % 4];
    const bool edge = base > 1000;  // loops would overflow their counter: single writes only
    std::string body = "v = 5; m = newmap();";
    int64_t next = base;  // the next key in order
    for (int step = 0; step < 14; ++step) {
      int64_t k = base + random.Between(-2, static_cast<int>(next - base) + 2);
      std::string value = random.Pick(values);
      switch (random.Below(12)) {
        case 0:
        case 1:
          if (!edge) {
            int64_t end = next + random.Between(1, 60);
            body += "\n for (i = " + literal(next) + "; i < " + literal(end) + "; i++) m[i] = " + value + ";";
            next = end;
            break;
          }
          [[fallthrough]];
        case 2:
          body += "\n m[" + literal(next) + "] = " + (value == std::string("i") ? "3" : value == "-i" ? "-3" : value) +
                  ";";
          ++next;
          break;
        case 3:
          body += "\n m[" + literal(k) + "] = 9;";
          break;
        case 4:
          if (!edge) {
            body += "\n s = 0; for (i = " + literal(base) + "; i < " + literal(next + 1) + "; i++) s = s + m[i]; out(s);";
            break;
          }
          [[fallthrough]];
        case 5:
          body += "\n out(m[" + literal(k) + "]); out(MapHasKey(m, " + literal(k) + ")); out(m[DWORD(" + literal(k) +
                  ")]); out(MapHasKey(m, " + literal(k) + " + 0.0));";
          break;
        case 6:
          body += "\n if (SizeOf(m) > 0) out(MapRemoveKey(m, " + literal(k) + "));";
          break;
        case 7:
          body += random.Percent(50) ? "\n m[\"k\"] = 1;" : "\n m[DWORD(" + literal(k) + ")] = 2;";
          break;
        case 8:
          if (random.Percent(30)) {
            body += "\n MapClear(m); settle(m);";
            next = base;
          } else {
            body += "\n out(MapFindByKey(m, " + literal(k) + "));";
          }
          break;
        case 9:
          body += "\n n = m; out(n[" + literal(k) + "]); out(SizeOf(n));";
          break;
        case 10:
          body += "\n v = m[" + literal(k) + "]; if (IsNull(v)) v = 1;";
          break;
        default:
          body += "\n out(SizeOf(m)); show(m, " + literal(base - 1) + ", 4);";
          break;
      }
    }
    body += "\n show(m, " + literal(base - 2) + ", " + std::to_string(next - base + 4) + "); return SizeOf(m);";
    const std::string main = "Main(; i, m, n, s, v) { s = 0; " + body + " }\n";
    const Outcome reference = RunProgram(prelude + inNodes + main, Mode::Traced);
    ASSERT_EQ(reference.compileError, "") << main;
    for (const std::string* form : {&packable, &inNodes}) {
      for (Mode mode : {Mode::Default, Mode::Untranslated, Mode::Traced}) {
        const Outcome run = RunProgram(prelude + *form + main, mode);
        const std::string how = std::string(form == &packable ? "fresh maps" : "maps in nodes") + ", way " +
                                std::to_string(static_cast<int>(mode)) + ":\n" + main;
        EXPECT_EQ(run.exception, reference.exception) << how;
        if (reference.exception.empty()) {
          EXPECT_EQ(run.result, reference.result) << how;
        }
        EXPECT_EQ(run.lines, reference.lines) << how;
        EXPECT_EQ(run.runError, reference.runError) << how;
      }
    }
    if (HasFailure()) break;  // one program's whole text is enough to go on with
  }
}
