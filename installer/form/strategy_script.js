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
            return interval[0] + "–" + interval[1];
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
