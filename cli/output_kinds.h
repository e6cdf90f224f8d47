// The kinds of file the programs write, each described once by its name's ending: the
// checks of a name, the message a wrong one gets, the usage, the help and the choice of
// writer all come from this table, so that a new kind is one new entry.
#pragma once

#include <optional>
#include <string>
#include <vector>

// What an output is, as its option names it: -o a picture (or, for a whole sequence, a
// video), --ray a ray file, --mesh a mesh.
enum class OutputFamily { Picture, Video, RayFile, Mesh };

enum class OutputKind { Png, Bmp, Mp4, Webm, Gif, Ray, Glb, Gltf, Obj, Stl };

struct OutputKindEntry {
    OutputKind kind;
    OutputFamily family;
    const char* ending;  // ".png", matched in either case
    // What the help says of the kind after its ending, shared by the kinds beside it that
    // say the same ("glTF 2.0" for .glb and .gltf); empty for nothing.
    const char* note;
};

// In the order the help and the messages list them.
extern const OutputKindEntry kOutputKinds[10];

// The kind of family that path's name ends in, in either case; none for a name that is
// only the ending (".png") or ends in none of them.
std::optional<OutputKind> OutputKindOf(const std::string& path, OutputFamily family);
// Whether the name is a glTF file's (.glb or .gltf): the mesh that holds the figure's tree.
bool NamesGltf(const std::string& path);

// The family's endings in words: ".png or .bmp"; with their notes, ".glb or .gltf
// (glTF 2.0), .obj (with its .mtl beside it) or .stl".
std::string EndingsInWords(OutputFamily family, bool withNotes = false);
// A name of each of the family's kinds, the stem and its ending: "OUT.png", "OUT.bmp".
std::vector<std::string> ExampleNames(OutputFamily family, const std::string& stem = "OUT");
// Those names as a usage line gives them: "OUT.png|OUT.bmp".
std::string EndingsInUsage(OutputFamily family);
// What a name of the family that ends in none of its endings is told: "the picture's name
// must end in .png or .bmp".
std::string NameRule(OutputFamily family);

// The material library an OBJ file names, beside it: "pose.obj" gives "pose.mtl".
std::string MaterialLibraryOf(const std::string& objPath);
