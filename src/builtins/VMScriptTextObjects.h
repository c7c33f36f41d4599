#pragma once
// The native objects behind REGEX and HTML_PARSER values: each holds one engine of the
// text-processing classes, a regular-expression engine with its pattern and the matches
// of its last Match, or an HTML parser with the tree of the last document it parsed.
#include <cstdint>

#include "engine/VMNativeObject.h"
#include "engine/VMValueType.h"
#include "net/markup/VMHtmlParser.h"
#include "net/regex/VMRegExWrapper.h"

template <typename Engine, int32_t TypeCode>
class VMScriptTextObject : public VMNativeObject {
 public:
  VMScriptTextObject() : VMNativeObject(TypeCode) {}

  Engine& GetEngine() { return m_oEngine; }
  const Engine& GetEngine() const { return m_oEngine; }

 private:
  Engine m_oEngine;
};

using VMScriptRegExp = VMScriptTextObject<VMRegExWrapper, DT_REGEX>;
using VMScriptHtmlParser = VMScriptTextObject<VMHtmlParser, DT_HTML_PARSER>;
