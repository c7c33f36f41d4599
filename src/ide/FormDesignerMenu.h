#pragma once
// The form designer's place in the main window: menu 149 (the form's commands, "Define
// Tab Order..." and "View XML Form..."), shown while a form is the active document, and
// toolbar 147 with the form's buttons. Every entry is a frame command routed to the active
// form view; the form's own keys stay the view's (scoped to it), so the entries only show
// them. GUI thread only.
class CMainFrame;

// Fills menu 149 and toolbar 147 of the frame; call once after the frame is created.
void InstallFormDesignerCommands(CMainFrame& frame);
