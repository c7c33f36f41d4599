// The interpreter's workloads (bench/workloads/*.orvin): recursive fib(32), a
// ten-million-step while loop and a for loop with ++ and %, a 100,000-piece string,
// 100,000 map inserts and look-ups under integer and under text keys, a million method
// sends without and with an argument, an empty Main. Each is compiled once and its Main
// run by the interpreter. Each case also prints the memory its functions' translated
// form takes per byte of their bytecode (xlate_per_code_byte).
//
//   bench_interp_workloads                      Google Benchmark, one case per workload
//   bench_interp_workloads --run FILE [N]       runs FILE's Main N times (default 1) and
//                                              prints "<best seconds> <result>"
//   bench_interp_workloads --translation FILE NAME...
//                                              runs FILE's Main once, then prints the size
//                                              of each function NAME's bytecode (`f` or
//                                              `Class::method`) and what the translated
//                                              form of the functions that ran costs
//
// bench/interp_compare.sh runs the same workloads in Lua 5.4 and Python 3 beside it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "builtins/VMVirtualOpSys.h"
#include "engine/VMCompiler.h"
#include "engine/VMException.h"
#include "engine/VMHashTable.h"
#include "engine/VMInterpreter.h"

namespace {

// The machine, with a Map constructor of its own when the built-in library has none yet.
class BenchOpSys : public VMVirtualOpSys {
 public:
  int BenchMap(int n) {
    auto* table = new VMHashTable;
    GetObjectList().Append(DT_HASHTABLE, table);
    StackCell(n)->AdoptObject(DT_HASHTABLE, table);
    for (int i = 0; i < n; ++i) PopValue();
    return 0;
  }
};

// One engine: machine, interpreter and compiler linked as the engine core links them.
class Engine {
 public:
  Engine() {
    m_oMachine.SetInterpreter(&m_oInterpreter);
    m_oMachine.SetCompiler(&m_oCompiler);
    m_oInterpreter.SetMachine(&m_oMachine);
    m_oInterpreter.SetCompiler(&m_oCompiler);
    m_oCompiler.SetMachine(&m_oMachine);
    m_oCompiler.SetInterpreter(&m_oInterpreter);
  }

  // A fresh machine with the script compiled; false (with the reason on stderr) on error.
  bool Load(const std::string& path) {
    if (!m_oMachine.InitRuntime(4096, VMCompiler::kCodeBufferSize)) return false;
    if (!m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), "Map"))
      m_oMachine.RegisterFunction("Map", static_cast<VMBuiltinFunction>(&BenchOpSys::BenchMap));
    FILE* f = fopen(path.c_str(), "re");
    if (!f) {
      fprintf(stderr, "cannot open %s\n", path.c_str());
      return false;
    }
    m_oCompiler.SetSourceFileName(path.c_str());
    bool ok = true;
    try {
      m_oCompiler.CompileStream(f);
    } catch (VMException* e) {
      fprintf(stderr, "compile error: %s\n", e->GetDescription().GetText());
      delete e;
      ok = false;
    }
    fclose(f);
    return ok;
  }

  // Runs Main; false on a run error.
  bool Run() {
    try {
      if (!m_oInterpreter.CallFunctionByName("Main")) return false;
    } catch (VMException* e) {
      fprintf(stderr, "run error: %s\n", e->GetDescription().GetText());
      delete e;
      return false;
    }
    return !m_oInterpreter.HasRunError();
  }

  // The BYTECODE function of that name: a global function, or `Class::method`.
  const VMVectorBlock* Function(const std::string& name) {
    const VMVarBlock* entry = nullptr;
    size_t colons = name.find("::");
    if (colons == std::string::npos) {
      entry = m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), name.c_str());
    } else {
      const VMVarBlock* cls = m_oMachine.FindSymbol(m_oMachine.GetClassDictionary(), name.substr(0, colons).c_str());
      if (cls && cls->m_oValue.v_type == DT_CLASS && cls->m_oValue.v.pClass)
        entry = m_oMachine.FindSymbol(cls->m_oValue.v.pClass->m_oMethods, name.c_str());
    }
    if (!entry || entry->m_oValue.v_type != DT_BYTECODE) return nullptr;
    return entry->m_oValue.v.pVector;
  }
  VMInterpreter& Interpreter() { return m_oInterpreter; }
  // What the translated form of the functions run so far costs, per byte of their code.
  double TranslatedPerCodeByte() const {
    const VMInterpreter::TranslationFigures& f = m_oInterpreter.GetTranslationFigures();
    return f.m_szCodeBytes ? static_cast<double>(f.m_szTranslatedBytes) / static_cast<double>(f.m_szCodeBytes) : 0;
  }

  // The result's text (a string by its length).
  std::string Result() const {
    const VMValueCell* r = m_oInterpreter.GetResult();
    if (!r) return "none";
    if (r->v_type == DT_STRING) return std::to_string(r->v.pString ? r->v.pString->GetTextLength() : 0);
    char text[VMVirtualMachine::kFormatBufferSize];
    VMVirtualMachine::FormatValue(text, *r, sizeof text);
    return text;
  }

 private:
  VMInterpreter m_oInterpreter;
  VMCompiler m_oCompiler;
  BenchOpSys m_oMachine;
};

// Standard error sent to /dev/null for the helper's lifetime (the compiler announces
// every declaration there).
class QuietStderr {
 public:
  QuietStderr() {
    fflush(stderr);
    m_iSaved = dup(2);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, 2);
      close(null);
    }
  }
  ~QuietStderr() {
    fflush(stderr);
    if (m_iSaved >= 0) {
      dup2(m_iSaved, 2);
      close(m_iSaved);
    }
  }

 private:
  int m_iSaved = -1;
};

std::string WorkloadPath(const char* name) {
  return (std::filesystem::path(__FILE__).parent_path() / "workloads" / (std::string(name) + ".orvin")).string();
}

void BM_Workload(benchmark::State& state, const char* name) {
  // Engine output (compiler announcements) goes to standard error; keep it quiet.
  Engine engine;
  bool loaded;
  {
    QuietStderr quiet;
    loaded = engine.Load(WorkloadPath(name));
  }
  if (!loaded) {
    state.SkipWithError("the workload does not compile");
    return;
  }
  for (auto _ : state) {
    if (!engine.Run()) {
      state.SkipWithError("the workload failed");
      return;
    }
  }
  state.SetLabel(engine.Result());
  // Memory of the translated form against the bytecode it was made from.
  state.counters["xlate_per_code_byte"] = engine.TranslatedPerCodeByte();
}

BENCHMARK_CAPTURE(BM_Workload, fib32, "fib")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Workload, loop10M, "loop")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Workload, string100k, "string")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Workload, map100k, "map")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Workload, send1M, "send")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Workload, forloop10M, "forloop")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Workload, textkeys100k, "textkeys")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Workload, sendarg1M, "sendarg")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Workload, empty, "empty")->Unit(benchmark::kMillisecond)->Iterations(3);

int RunOnce(const char* path, int times) {
  Engine engine;
  double best = -1;
  bool ran;
  {
    QuietStderr quiet;
    ran = engine.Load(path);
    for (int i = 0; ran && i < times; ++i) {
      auto start = std::chrono::steady_clock::now();
      ran = engine.Run();
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (best < 0 || seconds < best) best = seconds;
    }
  }
  if (!ran) {
    fprintf(stderr, "%s: failed\n", path);
    return 1;
  }
  printf("%.6f %s\n", best, engine.Result().c_str());
  return 0;
}

int PrintTranslationSizes(const char* path, char** names, int count) {
  Engine engine;
  bool ran;
  {
    QuietStderr quiet;
    ran = engine.Load(path) && engine.Run();
  }
  if (!ran) {
    fprintf(stderr, "%s: failed\n", path);
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    const VMVectorBlock* function = engine.Function(names[i]);
    if (!function) {
      printf("%s: no such function\n", names[i]);
      continue;
    }
    // The code string of cell 0 holds exactly the code; the other cells are the
    // function's class, name and literals.
    const VMValueCell& code = function->Cells()[0];
    long codeBytes = code.v_type == DT_STRING && code.v.pString ? code.v.pString->m_iCapacity : 0;
    long cellBytes = static_cast<long>(function->m_iSize) * static_cast<long>(sizeof(VMValueCell));
    printf("%s: bytecode %ld B (+ %ld B of literal cells)\n", names[i], codeBytes, cellBytes);
  }
  // What the translations of every function that ran cost, against their bytecode.
  const VMInterpreter::TranslationFigures& figures = engine.Interpreter().GetTranslationFigures();
  printf("translated form: %zu functions, %zu B of bytecode, %zu B translated (%.2f times the bytecode)\n",
         figures.m_szFunctions, figures.m_szCodeBytes, figures.m_szTranslatedBytes, engine.TranslatedPerCodeByte());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[1], "--run") == 0) return RunOnce(argv[2], argc >= 4 ? atoi(argv[3]) : 1);
  if (argc >= 3 && strcmp(argv[1], "--translation") == 0) return PrintTranslationSizes(argv[2], argv + 3, argc - 3);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
