// The table of the figure's controls as the README and the modeler's manual page give it,
// made from the controls' own table so that neither can drift from it: each control's index
// in a position file, its name, its range and its value at start-up.
//     control_table markdown               the README's table, on standard output
//     control_table roff TEMPLATE PAGE     the manual page TEMPLATE with its marker line
//                                          replaced by the table, written to PAGE
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "model/pencil_main.h"
#include "model/pencil_pose.h"

namespace {

// The line of the manual page's template that the table takes the place of.
constexpr char kMarker[] = ".\\\" The table of the controls.";

// A number as the slider shows it: its float to six digits at most.
std::string Shown(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(float(value)));
    return text;
}

// The value of each control at start-up: the canned pose of "Animation1" at its own.
PencilControlValues StartUpValues() {
    auto controls = PencilControls();
    PoseArray canned = PoseValues(controls[Animation1].value);
    PencilControlValues values{};
    for (int k = 0; k < Animation1; ++k) {
        values[k] = canned[k];
    }
    values[Animation1] = controls[Animation1].value;
    return values;
}

// The table's rows, its heading first: each control's index, name, range and start-up value.
std::vector<std::array<std::string, 4>> Rows() {
    auto controls = PencilControls();
    PencilControlValues startUp = StartUpValues();
    std::vector<std::array<std::string, 4>> rows = {{"Index", "Control", "Range", "At start-up"}};
    for (int k = 0; k < PencilControlCount; ++k) {
        rows.push_back({std::to_string(k), controls[k].name,
                        Shown(controls[k].minimum) + " to " + Shown(controls[k].maximum),
                        Shown(startUp[k])});
    }
    return rows;
}

void WriteMarkdown(std::ostream& out) {
    std::vector<std::array<std::string, 4>> rows = Rows();
    for (size_t row = 0; row < rows.size(); ++row) {
        out << "| " << rows[row][0] << " | " << rows[row][1] << " | " << rows[row][2] << " | "
            << rows[row][3] << " |\n"
            << (row == 0 ? "|---|---|---|---|\n" : "");
    }
}

// roff's minus sign, which a terminal shows and a search finds as "-".
std::string Roff(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    return escaped;
}

void WriteRoff(std::ostream& out) {
    out << ".TS\nl l l l.\n";
    for (const auto& row : Rows()) {
        out << Roff(row[0]) << "\t" << Roff(row[1]) << "\t" << Roff(row[2]) << "\t" << Roff(row[3])
            << "\n";
    }
    out << ".TE\n";
}

int WritePage(const char* templatePath, const char* pagePath) {
    std::ifstream page(templatePath);
    std::ofstream out(pagePath);
    bool replaced = false;
    for (std::string line; std::getline(page, line);) {
        if (line == kMarker) {
            WriteRoff(out);
            replaced = true;
        } else {
            out << line << "\n";
        }
    }
    out.close();
    if (!page.eof() || !out || !replaced) {
        std::cerr << "control_table: couldn't make " << pagePath << " of " << templatePath
                  << (replaced ? "" : ": it has no line \"" + std::string(kMarker) + "\"") << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string kind = argc > 1 ? argv[1] : "";
    if (kind == "markdown" && argc == 2) {
        WriteMarkdown(std::cout);
        return std::cout ? 0 : 1;
    }
    if (kind == "roff" && argc == 4) {
        return WritePage(argv[2], argv[3]);
    }
    std::cerr << "usage: control_table markdown | control_table roff TEMPLATE PAGE\n";
    return 2;
}
