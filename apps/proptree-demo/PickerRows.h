#pragma once
// The demo's hyperlink and image rows and, beside the tree, a check combo, a hover button
// and a mapped bitmap button.
#include <QBoxLayout>
#include <QWidget>

#include <functional>

#include "proptree/OptionTree.h"

// A category of their own, expanded.
void AddPickerRows(COptionTree* tree, const std::function<CItemNotifyMediator*()>& mediator);
void AddPickerControls(QWidget* window, QBoxLayout* layout);
