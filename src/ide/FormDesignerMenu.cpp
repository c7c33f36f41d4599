/*
 * Adds the Form menu to a main frame and fills its design toolbar from lists of command ids,
 * making a command from the form command table when the frame does not have it yet. Menu entries
 * and buttons share one QAction per id, so an icon or check mark set on it shows in both places.
 * The frame's own commands and its design toolbar must exist beforehand. The menu's visibility
 * follows the active document through the MDI area's activation signal.
 */
#include "ide/FormDesignerMenu.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>

#include "designer/DialogEditorDoc.h"
#include "designer/DialogEditorView.h"
#include "ide/IdeCommands.h"
#include "ide/MainFrame.h"

namespace {

// Null means the id has no row in the table, so callers test the result before they read its
// texts.
const CFormCommand* FindCommand(unsigned nID) {
  for (const CFormCommand& c : FormCommands())
    if (c.nID == nID) return &c;
  return nullptr;
}

// A small button image of our own: the command's short mark on a framed face.
QIcon MakeIcon(const QString& mark) {
  QPixmap pixmap(16, 15);
  pixmap.fill(QColor(192, 192, 192));
  QPainter painter(&pixmap);
  painter.setPen(QColor(64, 64, 64));
  // A one-pixel outline reaches one past the given width and height, so 15 by 14 ends on the last
  // column and row of the 16 by 15 pixmap.
  painter.drawRect(0, 0, 15, 14);
  QFont font = painter.font();
  // A two-character mark such as "SM" is drawn at 7 pixels to fit the face, a single one at 10.
  font.setPixelSize(mark.size() > 1 ? 7 : 10);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, mark);
  return QIcon(pixmap);
}

}  // namespace

void InstallFormDesignerCommands(CMainFrame& frame) {
  // Menu 149: the form's commands in the order of the view's table.
  QMenu* menu = frame.menuBar()->addMenu(QStringLiteral("F&orm"));
  menu->setObjectName(QStringLiteral("menu149"));
  frame.WatchMenu(menu);
  // An id met again, in the menu and then on the toolbar, gets the action made the first time. The
  // result is null when neither the frame nor the table knows the id.
  auto command = [&frame](unsigned nID) -> QAction* {
    if (QAction* existing = frame.GetCommandAction(nID)) return existing;
    const CFormCommand* c = FindCommand(nID);
    if (c == nullptr) return nullptr;
    return frame.AddCommand(nID, QString::fromUtf8(c->pszText), {}, QString::fromUtf8(c->pszStatus));
  };
  // Zero marks a separator, not a command.
  const unsigned kMenu[] = {ID_FORM_SELECT_ALL, 0, ID_FORM_SHOW_GRID, ID_FORM_SNAP_GRID, ID_FORM_SHOW_MARGIN,
                            ID_FORM_SNAP_MARGIN, ID_FORM_SETTINGS, 0, ID_FORM_LEFT_ALIGN, ID_FORM_RIGHT_ALIGN,
                            ID_FORM_TOP_ALIGN, ID_FORM_BOTTOM_ALIGN, ID_FORM_SAME_SIZE, 0, ID_FORM_UP, ID_FORM_DOWN,
                            ID_FORM_FRONT, ID_FORM_BOTTOM, 0, ID_FORM_PROPERTIES, ID_FORM_EXPORT, 0};
  for (unsigned nID : kMenu) {
    if (nID == 0) {
      menu->addSeparator();
    } else if (QAction* action = command(nID)) {
      menu->addAction(action);
    }
  }
  QMenu* add = menu->addMenu(QStringLiteral("Add control"));
  frame.WatchMenu(add);
  // The date picker is left out of this submenu; its action is still made below for the toolbar.
  for (const CAddControlCommand& c : AddControlCommands())
    if (c.nID != ID_ADD_DATEPICKER) add->addAction(command(c.nID));
  QMenu* zoom = menu->addMenu(QStringLiteral("Zoom"));
  frame.WatchMenu(zoom);
  for (const CZoomPreset& z : ZoomPresets())
    zoom->addAction(frame.AddCommand(z.nID, QString::fromUtf8(z.pszText), {}, QString::fromUtf8(z.pszText)));
  menu->addSeparator();
  menu->addAction(command(ID_FORM_TAB_ORDER));
  if (QAction* view = frame.GetCommandAction(CMD_VIEW_XML_FORM)) {
    menu->addAction(view);
  } else {
    menu->addAction(frame.AddCommand(CMD_VIEW_XML_FORM, QStringLiteral("View XML Form..."), {},
                                     QStringLiteral("Run the active form design as a form")));
  }
  // The toggles and the add-control commands show their state as a check mark.
  for (unsigned nID : {ID_FORM_SHOW_GRID, ID_FORM_SNAP_GRID, ID_FORM_SHOW_MARGIN, ID_FORM_SNAP_MARGIN,
                       ID_FORM_STOP_ADDING, ID_FORM_MULTIDRAW})
    if (QAction* action = command(nID)) action->setCheckable(true);
  for (const CAddControlCommand& c : AddControlCommands())
    if (QAction* action = command(c.nID)) action->setCheckable(true);

  // The menu is the form's: shown while a form is the active document.
  auto follow = [&frame, menu] {
    // With no active document the cast gives null, which hides the menu just as a document of
    // another kind does.
    menu->menuAction()->setVisible(dynamic_cast<CDialogEditorDoc*>(frame.GetActiveDocument()) != nullptr);
  };
  QObject::connect(frame.GetMdiArea(), &QMdiArea::subWindowActivated, menu, follow);
  // The signal reports later changes only, so the first state is set by hand.
  follow();

  // Toolbar 147: zoom, properties, margins, grid, snapping, multidraw and stop, the nine
  // controls, layout, select all and the edit commands.
  QToolBar* toolbar = frame.GetDesignToolBar();
  if (toolbar == nullptr) return;
  struct Button {
    unsigned nID;
    const char* mark;
  };
  const Button kButtons[] = {
      {ID_FORM_ZOOM_IN, "+"},     {ID_FORM_ZOOM_OUT, "-"},    {ID_FORM_PROPERTIES, "P"}, {ID_FORM_SHOW_MARGIN, "M"},
      {ID_FORM_SNAP_MARGIN, "SM"}, {ID_FORM_SHOW_GRID, "#"},  {ID_FORM_SNAP_GRID, "SG"}, {ID_FORM_MULTIDRAW, "MD"},
      {ID_FORM_STOP_ADDING, "^"}, {0, nullptr},               {ID_ADD_BUTTON, "B"},      {ID_ADD_STATIC, "T"},
      {ID_ADD_EDIT, "E"},         {ID_ADD_CHECKBOX, "H"},     {ID_ADD_COMBOBOX, "C"},    {ID_ADD_LISTBOX, "L"},
      {ID_ADD_RADIO, "R"},        {ID_ADD_DATEPICKER, "D"},   {ID_ADD_GROUPBOX, "G"},    {0, nullptr},
      {ID_FORM_LEFT_ALIGN, "|<"}, {ID_FORM_RIGHT_ALIGN, ">|"}, {ID_FORM_TOP_ALIGN, "^^"}, {ID_FORM_BOTTOM_ALIGN, "vv"},
      {ID_FORM_SAME_SIZE, "=="},  {ID_FORM_UP, "U"},          {ID_FORM_DOWN, "Dn"},      {ID_FORM_FRONT, "F"},
      {ID_FORM_BOTTOM, "Bk"},     {ID_FORM_SELECT_ALL, "A"},  {0, nullptr},              {CMD_EDIT_CUT, "X"},
      {CMD_EDIT_COPY, "Cp"},       {CMD_EDIT_PASTE, "V"},       {ID_FORM_UNDO, "Z"},
  };
  for (const Button& b : kButtons) {
    if (b.nID == 0) {
      toolbar->addSeparator();
      continue;
    }
    QAction* action = frame.GetCommandAction(b.nID);
    if (action == nullptr) action = command(b.nID);
    if (action == nullptr) continue;
    // An image the frame has already given, such as a theme icon for Cut, is kept.
    if (action->icon().isNull()) action->setIcon(MakeIcon(QString::fromLatin1(b.mark)));
    // QAction derives a tooltip from its text when none was set, so one equal to the text counts
    // as unset.
    if (action->toolTip().isEmpty() || action->toolTip() == action->text()) {
      const CFormCommand* c = FindCommand(b.nID);
      if (c != nullptr) action->setToolTip(QString::fromUtf8(c->pszStatus));
    }
    toolbar->addAction(action);
  }
}
