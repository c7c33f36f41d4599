#pragma once
// What the environment needs of a form run, and what the main frame tells the designers.
// The forms runtime implements IFormFacade; the main frame runs one modally on the GUI
// thread for a script that asked for it, and the View XML Form command loads one from a
// design view's lines. GUI thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IFormFacade {
 public:
  virtual ~IFormFacade() = default;
  virtual bool LoadForm(const std::string& sXml) = 0;
  // Shows the form; 1 when it was closed with OK.
  virtual int RunForm(bool bResizable, bool bModal, bool bVisible) = 0;
  virtual std::string GetResultString() const = 0;
};

// A form design view as the View XML Form command sees it: the lines of the XML form
// document of its design (joined without separators they are the form).
class IXmlFormSource {
 public:
  virtual ~IXmlFormSource() = default;
  virtual std::vector<std::string> BuildXmlForm() = 0;
};

class QWidget;

namespace hx::ui {

// The Workspace's property tree, set when the main frame makes its panes (null before).
QWidget*& SharedPropertyTree();
// The screen's horizontal pixels per inch, recorded once when the main frame is made.
void SetScreenPixelsPerInch(int nPixels);
int GetScreenPixelsPerInch();

// Makes the form facade of a form run parented to a window; the forms runtime registers
// it (none registered: forms cannot run and the commands that need one do nothing).
using FormFacadeFactory = std::function<std::unique_ptr<IFormFacade>(QWidget* pParent)>;
void SetFormFacadeFactory(FormFacadeFactory fnFactory);
std::unique_ptr<IFormFacade> MakeFormFacade(QWidget* pParent);

}  // namespace hx::ui
