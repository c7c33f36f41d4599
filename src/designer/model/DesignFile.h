#pragma once
// The design file of a form or a report, stored from and loaded into a container.
//
// Stored: the container's header line, then each item's GetLine in drawing order, every
// line followed by CR LF. Loaded: the container is cleared, each line (LF or CR LF) is
// offered to the header and then to the factory; what the factory makes is Added, lines
// neither takes are skipped, and modified is cleared. A file with non-empty lines none of
// which is taken (an export, a foreign file) is refused with a text naming the file, so
// that a save cannot write an empty design over it; an empty or header-only file loads.
#include <functional>
#include <string>
#include <string_view>

class CDiagramEntity;
class CDiagramEntityContainer;

// Makes an item from one design line (the caller owns it), or null when the line is not
// one of the factory's kinds.
using DesignItemFactory = std::function<CDiagramEntity*(const std::string& line)>;

namespace hx {

// The file's bytes; clears the container's modified flag.
std::string StoreDesign(CDiagramEntityContainer& container);
// Loads the bytes; false with error set (naming fileName) for a refused file.
bool LoadDesign(CDiagramEntityContainer& container, std::string_view bytes, const DesignItemFactory& factory,
                const std::string& fileName, std::string* error);

// The same on a file; an open, read or write failure gives the platform's text.
bool StoreDesignFile(CDiagramEntityContainer& container, const std::string& path, std::string* error);
bool LoadDesignFile(CDiagramEntityContainer& container, const std::string& path, const DesignItemFactory& factory,
                    std::string* error);

}  // namespace hx
