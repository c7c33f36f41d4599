#pragma once
// Face names that scripts and documents ask for but Linux does not have. "FixedSys" (the
// editor's font) and "Courier" (the script document's) are fixed-pitch faces; they are
// mapped to DejaVu Sans Mono, then to the system's monospace face, so the editor's
// column arithmetic (one width per character) keeps holding. Install once, on the GUI
// thread, after the QApplication is made; calling it again changes nothing.
namespace hx::ui {

void InstallFontSubstitutions();

// The face every fixed-pitch substitution tries first.
inline constexpr const char* kFixedPitchFace = "DejaVu Sans Mono";

}  // namespace hx::ui
