#include "form_payloads.h"

namespace drovik::installer {
namespace {

constexpr int kRowGroups = 12;

void add_line(std::string& out, int indent, std::string_view text) {
  out.append(static_cast<std::size_t>(indent), ' ');
  out += text;
  out += '\n';
}

// "1st", "2nd", "3rd", "4th" ... "11th", "12th", "13th" ... "21st" ...
std::string ordinal(int n) {
  const int last_two = n % 100;
  const char* suffix = "th";
  if (last_two < 11 || last_two > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

std::string number_input(int k) {
  const std::string n = std::to_string(k);
  return "<input type=\"number\" id=\"drovik_number_input_" + n + "\" name=\"drovik_number_" + n +
         "\" placeholder=\"" + ordinal(k) + " number\" min=\"1\" max=\"36\">";
}

void add_style_select(std::string& out) {
  add_line(out, 36, "<div id=\"drovik_style_container\" class=\"hidden\">");
  add_line(out, 40, "<select id=\"option_menu_drovik_style\" name=\"option_menu_drovik_style\">");
  add_line(out, 44, "<option value=\"\" disabled selected>Select an KEX Drovik option:</option>");
  add_line(out, 44, "<option value=\"Drovik KEX Style\">KEX style</option>");
  add_line(out, 44, "<option value=\"Drovik Random\">Random style</option>");
  add_line(out, 44, "<option value=\"Drovik Custom\">Custom style</option>");
  add_line(out, 40, "</select>");
  add_line(out, 36, "</div>");
}

void add_dozen_inputs(std::string& out) {
  add_line(out, 36, "<div id=\"drovik_dozens_options\" class=\"input-row hidden\">");
  add_line(out, 40, "<div id=\"drovik_first_dozen_bet_container\">");
  add_line(out, 44,
           "<input type=\"number\" id=\"drovik_first_dozen_bet\" name=\"drovik_first_dozen_bet\" "
           "placeholder=\"Select a dozen\" min=\"1\" max=\"3\">");
  add_line(out, 40, "</div>");
  add_line(out, 40, "<div id=\"drovik_second_dozen_bet_container\">");
  add_line(out, 44,
           "<input type=\"number\" id=\"drovik_second_dozen_bet\" name=\"drovik_second_dozen_bet\" "
           "placeholder=\"Select another dozen\" min=\"1\" max=\"3\">");
  add_line(out, 40, "</div>");
  add_line(out, 36, "</div>");
}

// Row group n holds the numbers 2n - 1 and 2n. The last group's own division
// stays open: the host's line repeated after the block closes it.
void add_row_group(std::string& out, int n) {
  const std::string id = std::to_string(n);
  add_line(out, 36, "<div id=\"drovik-number-container-group-" + id + "\" class=\"hidden\">");
  add_line(out, 40, "<div class=\"input-row\">");
  add_line(out, 42, "<div id=\"drovik_number_container_" + id + "\" class=\"input-row\">");
  add_line(out, 44, number_input(2 * n - 1));
  add_line(out, 44, number_input(2 * n));
  add_line(out, 44, "<a class=\"btn\" onclick=\"addDrovikContainer(" + id + ")\">+</a>");
  add_line(out, 42, "</div>");
  add_line(out, 40, "</div>");
  if (n == kRowGroups) return;
  add_line(out, 36, "</div>");
  add_line(out, 38, "");
}

std::string build_code2() {
  std::string out = "\n";
  add_style_select(out);
  add_dozen_inputs(out);
  for (int n = 1; n <= kRowGroups; ++n) add_row_group(out, n);
  add_line(out, 38, "");
  out.append(8, ' ');
  return out;
}

// The range message's en dash (U+2013), spelled as UTF-8 bytes so that the
// text does not depend on the source file's encoding.
#define DROVIK_EN_DASH "\xE2\x80\x93"

constexpr const char* kCode4 = R"js(
// ---------------------
// PLUS BUTTON FUNCTION
// ---------------------
function addDrovikContainer(currentGroup) {
    const nextGroup = document.getElementById("drovik-number-container-group-" + (currentGroup + 1));
    if (nextGroup) {
        nextGroup.classList.remove("hidden");
    }
}

// ---------------------
// TOGGLE DROVIK OPTIONS
// ---------------------
function toggleDrovikOptions() {
    const strategyMenu = document.getElementById("option_menu_strategy");
    const styleContainer = document.getElementById("drovik_style_container");
    const styleMenu = document.getElementById("option_menu_drovik_style");
    const dozensOptions = document.getElementById("drovik_dozens_options");
    const firstDozenInput = document.getElementById("drovik_first_dozen_bet");
    const secondDozenInput = document.getElementById("drovik_second_dozen_bet");
    const rowGroups = [];
    for (let group = 1; group <= 12; group++) {
        rowGroups.push(document.getElementById("drovik-number-container-group-" + group));
    }
    const numberInputs = document.querySelectorAll('input[id^="drovik_number_input_"]');
    const duplicateMessage = "Duplicate numbers are not allowed. Please ensure each drovik number is unique.";
    const rowMessage = "Please fill both numbers in the row.";

    function hideRowGroups() {
        rowGroups.forEach(function (rowGroup) {
            rowGroup.classList.add("hidden");
        });
    }

    function dozenInterval(value) {
        if (value === "1") return [1, 12];
        if (value === "2") return [13, 24];
        if (value === "3") return [25, 36];
        return null;
    }

    // The number must lie in one of the chosen dozens.
    function checkRange(input) {
        const number = parseInt(input.value, 10);
        if (isNaN(number)) {
            input.setCustomValidity("");
            return;
        }
        const intervals = [];
        [firstDozenInput.value, secondDozenInput.value].forEach(function (value) {
            const interval = dozenInterval(value);
            if (interval) intervals.push(interval);
        });
        const allowed = intervals.some(function (interval) {
            return number >= interval[0] && number <= interval[1];
        });
        if (allowed) {
            input.setCustomValidity("");
            return;
        }
        const ranges = intervals.map(function (interval) {
            return interval[0] + ")js" DROVIK_EN_DASH R"js(" + interval[1];
        });
        input.setCustomValidity("Please select a number in the allowed range: " + ranges.join(" or "));
    }

    // No number twice, and no shown row with only one of its two numbers.
    function checkNumberSet() {
        const inputs = document.querySelectorAll('input[id^="drovik_number_input_"]');
        const counts = new Map();
        inputs.forEach(function (input) {
            if (input.value !== "") counts.set(input.value, (counts.get(input.value) || 0) + 1);
        });
        inputs.forEach(function (input) {
            if (input.value !== "" && counts.get(input.value) > 1) {
                input.setCustomValidity(duplicateMessage);
            } else if (input.validationMessage === duplicateMessage) {
                input.setCustomValidity("");
            }
        });
        document.querySelectorAll('div[id^="drovik-number-container-group-"]').forEach(function (rowGroup) {
            if (rowGroup.classList.contains("hidden")) return;
            const rowInputs = rowGroup.querySelectorAll('input[type="number"]');
            let filled = 0;
            rowInputs.forEach(function (input) {
                if (input.value !== "") filled++;
            });
            rowInputs.forEach(function (input) {
                if (filled === 1) {
                    input.setCustomValidity(rowMessage);
                } else if (input.validationMessage === rowMessage) {
                    input.setCustomValidity("");
                }
            });
        });
    }

    function checkDozens() {
        if (firstDozenInput.value === secondDozenInput.value) {
            secondDozenInput.setCustomValidity("The second choice must be different from the first one!");
        } else {
            secondDozenInput.setCustomValidity("");
        }
        numberInputs.forEach(checkRange);
    }

    strategyMenu.addEventListener("change", function () {
        if (strategyMenu.value !== "Drovik") {
            hideRowGroups();
            styleContainer.classList.add("hidden");
        } else {
            styleContainer.classList.remove("hidden");
        }
    });

    styleMenu.addEventListener("change", function () {
        if (styleMenu.value !== "Drovik Custom") {
            hideRowGroups();
            dozensOptions.classList.add("hidden");
            firstDozenInput.required = false;
            secondDozenInput.required = false;
            numberInputs.forEach(function (input) {
                input.required = false;
            });
        } else {
            dozensOptions.classList.remove("hidden");
            rowGroups[0].classList.remove("hidden");
            firstDozenInput.required = true;
            secondDozenInput.required = true;
            numberInputs.forEach(function (input, index) {
                input.required = index < 2;
            });
        }
    });

    firstDozenInput.addEventListener("change", checkDozens);
    secondDozenInput.addEventListener("change", checkDozens);

    numberInputs.forEach(function (input) {
        input.addEventListener("change", function () {
            checkRange(input);
        });
        input.addEventListener("change", checkNumberSet);
    });
}

// ---------------------
// HELPER MENU FUNCTIONS
// ---------------------
function updateMenuOptions(menu, options) {
    menu.innerHTML = "";
    const placeholder = document.createElement("option");
    placeholder.value = "";
    placeholder.textContent = "Select an option";
    placeholder.disabled = true;
    placeholder.selected = true;
    menu.appendChild(placeholder);
    options.forEach(function (option) {
        const item = document.createElement("option");
        item.value = option.value;
        item.textContent = option.label;
        menu.appendChild(item);
    });
}

function resetMenuOptions(menu) {
    menu.innerHTML = '<option value="" disabled selected>Select an option</option>';
}

function setRequired(element, isRequired) {
    element.querySelectorAll("select, input").forEach(function (control) {
        if (isRequired) {
            control.setAttribute("required", "");
        } else {
            control.removeAttribute("required");
)js";

#undef DROVIK_EN_DASH

}  // namespace

const std::string& code1() {
  static const std::string text =
      "\n" + std::string(48, ' ') + "<option value=\"Drovik\">KEX Drovik</option>\n";
  return text;
}

const std::string& code2() {
  static const std::string text = build_code2();
  return text;
}

const std::string& code3() {
  static const std::string text = "\ntoggleDrovikOptions();\n";
  return text;
}

const std::string& code4() {
  static const std::string text = kCode4;
  return text;
}

}  // namespace drovik::installer
