#pragma once
// What the engine and the runtime objects need of a GUI, behind one narrow interface.
// The GUI libraries register their implementation at start-up; the default is headless:
// message boxes print on standard error and return the default answer, there is no
// window and no device.
#include <cstdint>
#include <string>

namespace hx {

// Message box flags and answers, with the values the script library passes through.
enum : uint32_t {
  MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF,
  MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40,
  MB_ICONMASK = 0xF0,
  MB_DEFBUTTON1 = 0x000, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFMASK = 0xF00,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// The answer a box gives when nobody can answer it: its default button.
int DefaultAnswer(uint32_t flags);

class HostServices {
 public:
  virtual ~HostServices();

  // Shows a message box and returns the answer (IDOK, IDYES, ...). timeoutMs 0 waits for an
  // answer; otherwise the box closes by itself after that time with timeoutAnswer.
  virtual int MessageBox(const char* text, const char* caption, uint32_t flags, uint32_t timeoutMs = 0,
                         int timeoutAnswer = 0);
  virtual void MessageBeep(uint32_t flags);
  // A tone of a frequency (Hz) and a duration (ms), as the form controls sound it; never
  // waits for the tone to end. The headless host makes no sound.
  virtual void Beep(uint32_t frequency, uint32_t durationMs);
  // Asks the application to quit with an exit code (the GUI's message loop ends).
  virtual void PostQuitMessage(int exitCode);
  // True once a GUI host registered itself.
  virtual bool HasGui() const { return false; }

  // The application's default printer settings, shared by every page and print job of the
  // program. Orientation 1 is portrait, 2 landscape, 0 when there is no default printer
  // (always, headless). Setting takes only 1 and 2 and tells whether it was stored. The
  // name is empty when there is no default printer.
  virtual int GetDefaultPrinterOrientation();
  virtual bool SetDefaultPrinterOrientation(int orientation);
  virtual std::string GetDefaultPrinterName();

  // The current colour of a system colour index (the COLOR_... indexes 0 to 30) as a
  // COLORREF (red in the low byte); 0 for an index outside them. A GUI host reads its
  // palette; the headless host answers the standard Windows default colours.
  virtual uint32_t GetSysColor(int index);

  // SendCommandToApp: whether the host window takes this message number from scripts.
  // The headless host takes none.
  virtual bool AcceptsHostCommand(int message);
  // Delivers an accepted message to the host window, synchronously. lParam is a number,
  // never an address: only text (the STRING argument, else null) carries characters,
  // valid during the call. Returns the host's answer (scripts do not see it).
  virtual intptr_t SendHostCommand(void* hostWindow, int message, intptr_t wParam, intptr_t lParam,
                                   const char* text);
};

// The standard Windows default colour of a system colour index (0 outside 0 to 30).
uint32_t DefaultSysColor(int index);

// The host services in force (the headless default until a host registers its own).
HostServices& Host();
// Registers a host's services (null restores the headless default). The caller keeps
// ownership and unregisters before destroying them.
void SetHost(HostServices* host);

}  // namespace hx
