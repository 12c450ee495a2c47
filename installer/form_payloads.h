// The texts that the install run puts into the host's settings form, and the
// anchors that place them.
//
// The form controls carry the names under which the host form stores the
// user's choices in its settings file: option_menu_drovik_style,
// drovik_first_dozen_bet, drovik_second_dozen_bet and drovik_number_1 to
// drovik_number_24.
#ifndef DROVIK_INSTALLER_FORM_PAYLOADS_H_
#define DROVIK_INSTALLER_FORM_PAYLOADS_H_

#include <string>
#include <string_view>

namespace drovik::installer {

// The host's Tremmel option line in its strategy selector (with its
// trailing space); the strategy's option goes right below it.
inline constexpr std::string_view kStrategyOptionAnchor =
    "<option value=\"Tremmel\">Tremmel</option> ";

// The host's Lumara number input, indented by 40 spaces. The line after it
// closes one division; the strategy's controls go after that line.
inline constexpr std::string_view kLumaraInputAnchor =
    "                                        <input type=\"number\" "
    "id=\"lumaraNumber_center_input\" name=\"lumaraNumber_center\" "
    "placeholder=\"Your lumara number\" min=\"1\" max=\"36\">";

// The host's call that wires the Tessel options; the strategy's call goes on
// the next line.
inline constexpr std::string_view kToggleCallAnchor = "toggleTesselOptions();";

// The statement that ends the host's Lumara else-branch. The three lines
// after it close three braces and one parenthesis; they are repeated after
// the strategy's script block, which ends open by the same amount.
inline constexpr std::string_view kLumaraResetAnchor = "lumaraNumberInput.value = \"\";";

// The strategy's option line for the host's strategy selector: a line end,
// 48 spaces, <option value="Drovik">KEX Drovik</option> and a line end.
const std::string& code1();

// The strategy's form controls: the style select, the two dozen inputs and
// twelve row groups of two number inputs and a "+" link each. Opens 40
// divisions and closes 39; the line after the anchor line, repeated after
// it, closes the last row group.
const std::string& code2();

// The call that wires the strategy's controls: a line end,
// toggleDrovikOptions(); and a line end.
const std::string& code3();

// The strategy's script: addDrovikContainer, toggleDrovikOptions with the
// change listeners of the form, and the menu helpers. It ends inside
// setRequired with three braces and one parenthesis open.
const std::string& code4();

}  // namespace drovik::installer

#endif  // DROVIK_INSTALLER_FORM_PAYLOADS_H_
