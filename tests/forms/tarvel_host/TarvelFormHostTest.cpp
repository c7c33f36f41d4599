// tarvel's form host: the main thread runs the script and serves no hand-off while it
// does, so a form run from any other thread has nobody to answer it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "FormHost.h"
#include "engine/host/FormServices.h"

namespace {

// Standard error of the calls f makes, through a temporary file.
template <typename F>
std::string StderrOf(F f) {
  fflush(stderr);
  FILE* file = tmpfile();
  const int saved = dup(fileno(stderr));
  dup2(fileno(file), fileno(stderr));
  f();
  fflush(stderr);
  dup2(saved, fileno(stderr));
  close(saved);
  std::string text;
  rewind(file);
  char buffer[512];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
  fclose(file);
  return text;
}

TEST(TarvelFormHost, AFormRunFromAnotherThreadGivesZeroAndSaysWhy) {
  tarvel::RegisterForms();
  hx::FormRuntime* runtime = hx::Forms();
  ASSERT_NE(runtime, nullptr);
  std::unique_ptr<hx::ScriptForm> form = runtime->MakeForm(nullptr, "");
  ASSERT_NE(form, nullptr);
  int result = -1;
  const std::string err = StderrOf([&] { std::thread([&] { result = runtime->RunForm(*form, nullptr); }).join(); });
  EXPECT_EQ(result, 0);
  EXPECT_NE(err.find("Function: RunForm: a form run from a script thread cannot be shown here."), std::string::npos)
      << err;
  form.reset();
  tarvel::EndForms();
}

}  // namespace
