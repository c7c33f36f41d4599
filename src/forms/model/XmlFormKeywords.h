/*
 * Holds each word of the form format as one shared string constant, and gathers pointers to those
 * same strings in kAll, so a loop over the table and a direct comparison read the same text. The
 * words are inline variables, so all units that include the header share one object for each. They
 * are built at program start; a unit's own static objects may use them in their initialisers when
 * this header is included above them. A new word needs its constant, its entry in kAll and a
 * larger array size.
 */
#pragma once
// The vocabulary of XML form documents: the 158 words naming their elements, attributes
// and attribute values, in their order of definition. Every unit that reads or names the
// format takes its words from here; words compare exactly (byte for byte, case-sensitive)
// unless the reader lowers a text first. "none" stands three times; "card.track.data" is
// defined but matched by nothing (the reader matches "as.track.data" for card tracks).
#include <array>
#include <string>

namespace XmlFormKeywords {

// Element names (positions 1 to 26).
inline const std::string kElementSheet = "SHEET";
// PAGE is also the start of PAGE_CAPTION and PAGE_BACKGROUND, so element names have to be compared
// whole; a prefix test would take a caption for a new page.
inline const std::string kElementPage = "PAGE";
inline const std::string kElementPageCaption = "PAGE_CAPTION";
inline const std::string kElementPageBackground = "PAGE_BACKGROUND";
inline const std::string kElementFrameStyle = "FRAME_STYLE";
inline const std::string kElementTabOrder = "TAB_ORDER";
inline const std::string kElementTabDefn = "TAB_DEFN";
inline const std::string kElementControls = "CONTROLS";
// Differs from CONTROLS by one letter and from the attribute word "control" by case alone, so
// neither a prefix test nor a comparison that ignores case can tell them apart.
inline const std::string kElementControl = "CONTROL";
inline const std::string kElementCtrlType = "CTRL_TYPE";
inline const std::string kElementCtrlName = "CTRL_NAME";
inline const std::string kElementCtrlStyle = "CTRL_STYLE";
inline const std::string kElementCtrlLocation = "CTRL_LOCATION";
inline const std::string kElementCtrlAnchor = "CTRL_ANCHOR";
inline const std::string kElementDataTypes = "DATA_TYPES";
inline const std::string kElementDataType = "DATA_TYPE";
inline const std::string kElementSeedValues = "SEED_VALUES";
// SEED begins SEED_VALUES as well, so the container and its entries are told apart by full length
// only.
inline const std::string kElementSeed = "SEED";
inline const std::string kElementColumn = "COLUMN";
inline const std::string kElementValidations = "VALIDATIONS";
inline const std::string kElementValidate = "VALIDATE";
inline const std::string kElementCtrlBuddy = "CTRL_BUDDY";
inline const std::string kElementActions = "ACTIONS";
inline const std::string kElementCtrlAction = "CTRL_ACTION";
inline const std::string kElementFormAction = "FORM_ACTION";
// Last of the element words: they fill indexes 0 to 25 of kAll, and the attribute words start at
// index 26 with "value".
inline const std::string kElementSubForm = "SUB_FORM";
// Attributes of seeds, rules, tips.
inline const std::string kValue = "value";
inline const std::string kItemData = "item.data";
// Since "none" is stored three times, a search of kAll by text stops at index 28 and does not
// reach the equal entries at 89 and 98. Comparing strings works with whichever of the three is
// used; comparing pointers does not.
inline const std::string kNone = "none";
inline const std::string kArguments = "arguments";
inline const std::string kToolTipText = "tool.tip.text";
// Style attributes.
inline const std::string kStyle = "style";
// Contains "style" from its third letter on. CXMLFormParser::GetAttribute is declared to take the
// first occurrence of a name anywhere in the text, so with exstyle="1" style="2" a request for
// "style" yields 1, while with style written first it yields 2. "anchor.style" overlaps in the
// same way.
inline const std::string kExstyle = "exstyle";
// Tab definition attributes.
inline const std::string kPrev = "prev";
// In the model a tab entry has one ref text but lists of ids for prev and next, as the dump shows.
inline const std::string kRef = "ref";
inline const std::string kNext = "next";
// Rectangle attributes.
inline const std::string kLeft = "left";
inline const std::string kRight = "right";
// The words run left, right, top, bottom, while the dump prints a rectangle as left, top, right,
// bottom. Pair them by name, since pairing by position would swap right and top.
inline const std::string kTop = "top";
inline const std::string kBottom = "bottom";
// Anchoring words.
inline const std::string kFixWidth = "fix.width";
inline const std::string kFixEdgeLeft = "fix.edge.left";
inline const std::string kFixEdgeRight = "fix.edge.right";
// Begins with the whole of "fix.width", so code that looks for anchor words inside a longer text
// has to try the longer words first or compare whole words.
inline const std::string kFixWidthLeft = "fix.width.left";
inline const std::string kFixWidthRight = "fix.width.right";
inline const std::string kFixLeftRight = "fix.left.right";
// Starts the vertical half, which repeats the horizontal order six places later: "fix.width" is at
// index 40 and "fix.height" at 46, "fix.left.right" at 45 and "fix.top.bottom" at 51. The model
// likewise keeps a horizontal and a vertical anchor for each control.
inline const std::string kFixHeight = "fix.height";
inline const std::string kFixEdgeTop = "fix.edge.top";
inline const std::string kFixEdgeBottom = "fix.edge.bottom";
inline const std::string kFixHeightTop = "fix.height.top";
inline const std::string kFixHeightBottom = "fix.height.bottom";
inline const std::string kFixTopBottom = "fix.top.bottom";
// Belongs to neither half and stands after both, at index 52.
inline const std::string kFixAllSides = "fix.all.sides";
// Spin button side.
inline const std::string kOnSide = "on.side";
inline const std::string kRightOfBuddy = "right.of.buddy";
inline const std::string kLeftOfBuddy = "left.of.buddy";
// Control kinds 1 to 19.
inline const std::string kButton = "button";
// With the numbering given above, a kind is the word's index in kAll less 55: "button" at 56 is 1,
// this word at 57 is 2, and "color.picker" at 74 is 19. A word inserted or moved within this run
// shifts the numbers after it. The rule ends here: "html.ctrl" is at index 140 but is kind 21.
inline const std::string kRadioButton = "radio.button";
inline const std::string kCheckBox = "check.box";
inline const std::string kEditText = "edit.text";
inline const std::string kCardSwipeCtrl = "card.swipe.ctrl";
inline const std::string kLabel = "label";
// "label" is the start of this word, so the two kinds need a comparison of the full text.
inline const std::string kLabelBox = "label.box";
inline const std::string kListBox = "list.box";
inline const std::string kHScroll = "h.scroll";
inline const std::string kVScroll = "v.scroll";
inline const std::string kCombobox = "combobox";
inline const std::string kSpinButton = "spin.button";
inline const std::string kSliderCtrl = "slider.ctrl";
inline const std::string kReportList = "report.list";
inline const std::string kTreeCtrl = "tree.ctrl";
inline const std::string kDateTime = "date.time";
inline const std::string kCalendar = "calendar";
inline const std::string kIPAddress = "i.p.address";
inline const std::string kColorPicker = "color.picker";
// Rule and data type attributes.
inline const std::string kControl = "control";
inline const std::string kUsing = "using";
// Validation words.
inline const std::string kSimpleString = "simple.string";
inline const std::string kLengthCheckedString = "length.checked.string";
inline const std::string kSimpleInteger = "simple.integer";
inline const std::string kRangeCheckedInteger = "range.checked.integer";
inline const std::string kSimpleDecimal = "simple.decimal";
inline const std::string kRangeCheckedDecimal = "range.checked.decimal";
inline const std::string kUsingScript = "using.script";
inline const std::string kPhoneNumber = "phone.number";
inline const std::string kEmailAddress = "email.address";
inline const std::string kCreditCard = "credit.card";
inline const std::string kCreditCardDate = "credit.card.date";
inline const std::string kCardTrackData = "card.track.data";
// Spare.
inline const std::string kNone2 = "none";
// Data type words.
inline const std::string kAsString = "as.string";
inline const std::string kAsTrackData = "as.track.data";
inline const std::string kAsBoolean = "as.boolean";
inline const std::string kAsIndex = "as.index";
inline const std::string kAsInteger = "as.integer";
inline const std::string kAsDecimal = "as.decimal";
inline const std::string kAsItemData = "as.item.data";
// Number format.
inline const std::string kPrecision = "precision";
inline const std::string kNone3 = "none";
// Two letters that also occur inside other words and values. In control="cash" as="as.integer",
// the first "as" lies in "cash"; the next two quotes are the one closing "cash" and the one
// opening "as.integer", so GetAttribute's declared rule gives " as=" and not the type. With the as
// attribute written first, the result is "as.integer".
inline const std::string kAs = "as";
// Naming and range attributes.
inline const std::string kGroup = "group";
// Also the tail of "file.name" and "display.name", so a search for it can stop at either of these
// when it comes earlier in the attribute text.
inline const std::string kName = "name";
inline const std::string kSpinnerFor = "spinner.for";
// Ends in "value": on an element that carries min.value but no plain value, a search for "value"
// returns the minimum instead of "".
inline const std::string kMinValue = "min.value";
inline const std::string kMaxValue = "max.value";
// Image.
inline const std::string kImage = "image";
// Starts with "image", so image.type="bmp" alone already answers a request for "image" with "bmp".
// "resource" and "resource.id" are related in the same way.
inline const std::string kImageType = "image.type";
inline const std::string kBmp = "bmp";
inline const std::string kIcon = "icon";
inline const std::string kImageSource = "image.source";
inline const std::string kNetFile = "net.file";
inline const std::string kSysFile = "sys.file";
inline const std::string kLocalFile = "local.file";
inline const std::string kFileName = "file.name";
inline const std::string kResource = "resource";
inline const std::string kResourceId = "resource.id";
// Colours and navigation key.
inline const std::string kBackColor = "back.color";
inline const std::string kTextColor = "text.color";
inline const std::string kAltNavKey = "alt.nav.key";
// Action attributes.
inline const std::string kOn = "on";
inline const std::string kFor = "for";
inline const std::string kWhen = "when";
inline const std::string kDo = "do";
// Starts with "for", so for.call="a" for="b" gives "a" when "for" is asked for; writing for ahead
// of for.call gives "b".
inline const std::string kForCall = "for.call";
inline const std::string kScript = "script";
// Event names.
inline const std::string kOnLoseFocus = "OnLoseFocus";
// Event names mix upper and lower case and must keep it, as comparison is exact. The reader's
// OnAction takes the event as an integer, and the dump prints that integer, so a name is turned
// into a number before it is stored.
inline const std::string kOnGainFocus = "OnGainFocus";
// Holds a lower-case "on" inside "Button", so a search for the attribute "on" can match within
// this value if it stands earlier in the text. The capital "On" at its start does not match.
inline const std::string kOnButtonClick = "OnButtonClick";
inline const std::string kOnFormLoad = "OnFormLoad";
inline const std::string kOnFormDestroy = "OnFormDestroy";
inline const std::string kOnFormDisplayInit = "OnFormDisplayInit";
inline const std::string kOnApplicationInvoke = "OnApplicationInvoke";
inline const std::string kOnComboBoxSelChange = "OnComboBoxSelChange";
inline const std::string kOnListBoxSelChange = "OnListBoxSelChange";
inline const std::string kOnTabSelChange = "OnTabSelChange";
// Report list.
inline const std::string kGridlines = "gridlines";
// Background drawing.
inline const std::string kRenderEntry = "render.entry";
// The page stores this text beside the render.entry text, and the dump prints the two together,
// only when the page is flagged as having a background.
inline const std::string kRenderCode = "render.code";
// Page size.
inline const std::string kWindowWidth = "window.width";
inline const std::string kWindowHeight = "window.height";
// Control kind 21.
inline const std::string kHtmlCtrl = "html.ctrl";
// Font.
inline const std::string kFont = "font";
// Sub-form attributes and tab control.
inline const std::string kTabAlias = "tab.alias";
inline const std::string kTabEnterToCtrl = "tab.enter.to.ctrl";
inline const std::string kTabExitFromCtrl = "tab.exit.from.ctrl";
inline const std::string kAnchorStyle = "anchor.style";
inline const std::string kDisplayName = "display.name";
// Contains "control", the attribute word of rules and data types, and so is open to the same
// overlap in a search by name.
inline const std::string kTabControl = "tab.control";
inline const std::string kOnTopOf = "on.top.of";
// Edit kinds, combo flag, choosers.
inline const std::string kMoneyEdit = "money.edit";
// The edit words sit at the end of the table, from index 149, far from the run that starts with
// "button", so their place there gives no control kind.
inline const std::string kFloatEdit = "float.edit";
inline const std::string kIntegerEdit = "integer.edit";
inline const std::string kNumericEdit = "numeric.edit";
inline const std::string kAlphaNumeric = "alpha.numeric";
inline const std::string kAlphaEdit = "alpha.edit";
inline const std::string kEditCombo = "edit.combo";
inline const std::string kFileChooser = "file.chooser";
// Last entry, index 157. The array size is written out by hand: an entry too many does not
// compile, but one too few compiles and leaves a null pointer at the end, which a loop that
// dereferences each entry would hit.
inline const std::string kDirChooser = "dir.chooser";

// All of them, in their order of definition.
inline const std::array<const std::string*, 158> kAll = {
    &kElementSheet,
    &kElementPage,
    &kElementPageCaption,
    &kElementPageBackground,
    &kElementFrameStyle,
    &kElementTabOrder,
    &kElementTabDefn,
    &kElementControls,
    &kElementControl,
    &kElementCtrlType,
    &kElementCtrlName,
    &kElementCtrlStyle,
    &kElementCtrlLocation,
    &kElementCtrlAnchor,
    &kElementDataTypes,
    &kElementDataType,
    &kElementSeedValues,
    &kElementSeed,
    &kElementColumn,
    &kElementValidations,
    &kElementValidate,
    &kElementCtrlBuddy,
    &kElementActions,
    &kElementCtrlAction,
    &kElementFormAction,
    &kElementSubForm,
    &kValue,
    &kItemData,
    &kNone,
    &kArguments,
    &kToolTipText,
    &kStyle,
    &kExstyle,
    &kPrev,
    &kRef,
    &kNext,
    &kLeft,
    &kRight,
    &kTop,
    &kBottom,
    &kFixWidth,
    &kFixEdgeLeft,
    &kFixEdgeRight,
    &kFixWidthLeft,
    &kFixWidthRight,
    &kFixLeftRight,
    &kFixHeight,
    &kFixEdgeTop,
    &kFixEdgeBottom,
    &kFixHeightTop,
    &kFixHeightBottom,
    &kFixTopBottom,
    &kFixAllSides,
    &kOnSide,
    &kRightOfBuddy,
    &kLeftOfBuddy,
    &kButton,
    &kRadioButton,
    &kCheckBox,
    &kEditText,
    &kCardSwipeCtrl,
    &kLabel,
    &kLabelBox,
    &kListBox,
    &kHScroll,
    &kVScroll,
    &kCombobox,
    &kSpinButton,
    &kSliderCtrl,
    &kReportList,
    &kTreeCtrl,
    &kDateTime,
    &kCalendar,
    &kIPAddress,
    &kColorPicker,
    &kControl,
    &kUsing,
    &kSimpleString,
    &kLengthCheckedString,
    &kSimpleInteger,
    &kRangeCheckedInteger,
    &kSimpleDecimal,
    &kRangeCheckedDecimal,
    &kUsingScript,
    &kPhoneNumber,
    &kEmailAddress,
    &kCreditCard,
    &kCreditCardDate,
    &kCardTrackData,
    &kNone2,
    &kAsString,
    &kAsTrackData,
    &kAsBoolean,
    &kAsIndex,
    &kAsInteger,
    &kAsDecimal,
    &kAsItemData,
    &kPrecision,
    &kNone3,
    &kAs,
    &kGroup,
    &kName,
    &kSpinnerFor,
    &kMinValue,
    &kMaxValue,
    &kImage,
    &kImageType,
    &kBmp,
    &kIcon,
    &kImageSource,
    &kNetFile,
    &kSysFile,
    &kLocalFile,
    &kFileName,
    &kResource,
    &kResourceId,
    &kBackColor,
    &kTextColor,
    &kAltNavKey,
    &kOn,
    &kFor,
    &kWhen,
    &kDo,
    &kForCall,
    &kScript,
    &kOnLoseFocus,
    &kOnGainFocus,
    &kOnButtonClick,
    &kOnFormLoad,
    &kOnFormDestroy,
    &kOnFormDisplayInit,
    &kOnApplicationInvoke,
    &kOnComboBoxSelChange,
    &kOnListBoxSelChange,
    &kOnTabSelChange,
    &kGridlines,
    &kRenderEntry,
    &kRenderCode,
    &kWindowWidth,
    &kWindowHeight,
    &kHtmlCtrl,
    &kFont,
    &kTabAlias,
    &kTabEnterToCtrl,
    &kTabExitFromCtrl,
    &kAnchorStyle,
    &kDisplayName,
    &kTabControl,
    &kOnTopOf,
    &kMoneyEdit,
    &kFloatEdit,
    &kIntegerEdit,
    &kNumericEdit,
    &kAlphaNumeric,
    &kAlphaEdit,
    &kEditCombo,
    &kFileChooser,
    &kDirChooser,
};

}  // namespace XmlFormKeywords
