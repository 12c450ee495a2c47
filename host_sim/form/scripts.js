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

document.addEventListener("DOMContentLoaded", function () {
    toggleTesselOptions();
    toggleLumaraOptions();
});
