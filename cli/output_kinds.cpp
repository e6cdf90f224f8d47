// The table of output kinds, and the words made from it.
#include "cli/output_kinds.h"

#include <cstring>

#include "cli/command_line.h"
#include "files/path_text.h"

// One constant table drives everything here: KindsOf picks a family's rows in table order, and the
// name checks, the worded lists and the usage text are built from those picks. Nothing is changed
// while running, so the calls may come in any order. The order of rows shows in the texts, and
// rows of a family that share a note must stand next to each other for EndingsInWords to say it
// once.
const OutputKindEntry kOutputKinds[10] = {
    {OutputKind::Png, OutputFamily::Picture, ".png", ""},
    {OutputKind::Bmp, OutputFamily::Picture, ".bmp", ""},
    {OutputKind::Mp4, OutputFamily::Video, ".mp4", "H.264"},
    {OutputKind::Webm, OutputFamily::Video, ".webm", "VP9"},
    {OutputKind::Gif, OutputFamily::Video, ".gif", "looping"},
    {OutputKind::Ray, OutputFamily::RayFile, ".ray", ""},
    {OutputKind::Glb, OutputFamily::Mesh, ".glb", "glTF 2.0"},
    {OutputKind::Gltf, OutputFamily::Mesh, ".gltf", "glTF 2.0"},
    {OutputKind::Obj, OutputFamily::Mesh, ".obj", "with its .mtl beside it"},
    {OutputKind::Stl, OutputFamily::Mesh, ".stl", ""},
};

namespace {

// The pointers lead into the constant table, so an entry outlives the vector that listed it.
std::vector<const OutputKindEntry*> KindsOf(OutputFamily family) {
    std::vector<const OutputKindEntry*> kinds;
    for (const OutputKindEntry& entry : kOutputKinds) {
        if (entry.family == family) {
            kinds.push_back(&entry);
        }
    }
    return kinds;
}

const char* NounOf(OutputFamily family) {
    switch (family) {
        case OutputFamily::Picture:
            return "picture";
        case OutputFamily::Video:
            return "video";
        case OutputFamily::RayFile:
            return "ray file";
        case OutputFamily::Mesh:
            return "mesh";
    }
    return "";
}

}  // namespace

std::optional<OutputKind> OutputKindOf(const std::string& path, OutputFamily family) {
    for (const OutputKindEntry* entry : KindsOf(family)) {
        // No ending in a family is the tail of another, so the order of the rows cannot change the
        // answer.
        if (NameEndsWithIgnoringCase(path, entry->ending)) {
            return entry->kind;
        }
    }
    return std::nullopt;
}

bool NamesGltf(const std::string& path) {
    std::optional<OutputKind> kind = OutputKindOf(path, OutputFamily::Mesh);
    // An empty optional equals neither kind, so a name without a mesh ending gives false.
    return kind == OutputKind::Glb || kind == OutputKind::Gltf;
}

std::string EndingsInWords(OutputFamily family, bool withNotes) {
    // With notes, the kinds that share one are said together before it.
    std::vector<std::string> groups;
    std::vector<std::string> endings;
    std::vector<const OutputKindEntry*> kinds = KindsOf(family);
    for (size_t i = 0; i < kinds.size(); ++i) {
        endings.push_back(kinds[i]->ending);
        const char* note = withNotes ? kinds[i]->note : "";
        // The end test comes first because the last one reads kinds[i + 1]. For meshes with notes,
        // .glb waits since .gltf has the same note, then .gltf closes the group "glTF 2.0"; .obj
        // and .stl each close their own.
        bool groupEnds = i + 1 == kinds.size() || !withNotes || *note == '\0' ||
                         std::strcmp(note, kinds[i + 1]->note) != 0;
        if (groupEnds) {
            groups.push_back(SaidAsList(endings) + (*note ? std::string(" (") + note + ")" : ""));
            endings.clear();
        }
    }
    return SaidAsList(groups);
}

std::vector<std::string> ExampleNames(OutputFamily family, const std::string& stem) {
    std::vector<std::string> names;
    for (const OutputKindEntry* entry : KindsOf(family)) {
        names.push_back(stem + entry->ending);
    }
    return names;
}

std::string EndingsInUsage(OutputFamily family) {
    std::string usage;
    for (const std::string& name : ExampleNames(family)) {
        usage += (usage.empty() ? "" : "|") + name;
    }
    return usage;
}

std::string NameRule(OutputFamily family) {
    return std::string("the ") + NounOf(family) + "'s name must end in " + EndingsInWords(family);
}

std::string MaterialLibraryOf(const std::string& objPath) {
    // Cuts four characters unchecked, so objPath must already end in .obj, in either case: "A.OBJ"
    // gives "A.mtl".
    return objPath.substr(0, objPath.size() - std::strlen(".obj")) + ".mtl";
}
