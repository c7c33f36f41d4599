// The demo's IP address row.
#include "formctl/XMLFormIPAddressControl.h"
#include "proptree/OptionTree.h"
#include "proptree/OptionTreeItemIPAddress.h"

void AddAddressRow(COptionTree* tree, COptionTreeItem* parent, CItemNotifyMediator* mediator) {
  auto* address = new COptionTreeItemIPAddress;
  tree->InsertItem(address, parent);
  address->SetLabelText("Server Address");
  address->SetInfoText("Four octets from 0 to 255; Return ends the edit");
  if (address->CreateIPAddressItem(0)) {
    const uint8_t bytes[4] = {10, 0, 0, 1};
    address->GetControl()->SetAddress(bytes);
  }
  address->SetNotifyMediator(mediator, true);
}
