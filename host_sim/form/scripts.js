// Orbisk settings form: shows the options of the chosen strategy and keeps
// the options of the other strategies out of the saved settings.

// Shows the Tessel options while Tessel is the chosen strategy.
function toggleTesselOptions() {
    const strategyMenu = document.getElementById("option_menu_strategy");
    const tesselOptions = document.getElementById("tessel_options");
    const tesselBaseInput = document.getElementById("tessel_base_input");
    strategyMenu.addEventListener("change", function () {
        const chosen = strategyMenu.value === "Tessel";
        tesselOptions.classList.toggle("hidden", !chosen);
        tesselBaseInput.required = chosen;
    });
}

// Shows the Lumara options while Lumara is chosen, and forgets its number
// when another strategy is chosen.
function toggleLumaraOptions() {
    const strategyMenu = document.getElementById("option_menu_strategy");
    const lumaraOptions = document.getElementById("lumara_options");
    const lumaraNumberInput = document.getElementById("lumaraNumber_center_input");
    strategyMenu.addEventListener("change", function () {
        if (strategyMenu.value === "Lumara") {
            lumaraOptions.classList.remove("hidden");
            lumaraNumberInput.required = true;
        } else {
            lumaraOptions.classList.add("hidden");
            lumaraNumberInput.required = false;
            lumaraNumberInput.value = "";
        }
    });
}

// Gives the fields that an installed strategy adds to the page (which come
// without labels) a label each, and their block a heading, so that a field
// still says what it holds once its placeholder gives way to a value.
function labelInstalledFields() {
    const labels = {
        option_menu_drovik_style: "Style",
        drovik_first_dozen_bet: "First dozen (1 to 3)",
        drovik_second_dozen_bet: "Second dozen (1 to 3)",
    };
    document.querySelectorAll(".strategy-options select, .strategy-options input").forEach(function (field) {
        if (field.labels.length > 0 || !field.id) return;
        const text = labels[field.id] || field.placeholder;
        if (!text) return;
        const label = document.createElement("label");
        label.htmlFor = field.id;
        label.textContent = text;
        const wrapper = document.createElement("div");
        wrapper.className = "field";
        field.parentNode.insertBefore(wrapper, field);
        wrapper.appendChild(label);
        wrapper.appendChild(field);
    });
    const styleContainer = document.getElementById("drovik_style_container");
    if (styleContainer) {
        const heading = document.createElement("h3");
        heading.className = "strategy-heading";
        heading.textContent = "KEX Drovik";
        styleContainer.insertBefore(heading, styleContainer.firstChild);
    }
}

document.addEventListener("DOMContentLoaded", function () {
    labelInstalledFields();
    toggleTesselOptions();
    toggleLumaraOptions();
});
