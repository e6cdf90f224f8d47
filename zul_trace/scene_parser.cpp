// A recursive-descent reader of ray files. The first error ends the reading, with the line
// and column where what was expected is missing.
#include "zul_trace/scene_parser.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "drawing/ray_file.h"
#include "files/open_file.h"
#include "files/path_text.h"
#include "zul_trace/scene_lexer.h"

namespace {

// Reads one text in a single pass. Every method takes its tokens from the position the lexer base
// holds, so each must leave that position just past what it read for the next one to go on from.
// Errors travel as a thrown ParseFailure, so no method returns a status.
class SceneReader : private SceneLexer {
  public:
    // Both text and limits are kept by reference, so they must outlive the reader.
    SceneReader(const std::string& text, const SceneLimits& limits)
        : SceneLexer(text), limits(limits) {}

    // Adds to scene as it reads, so a failure part way leaves it half filled; ParseScene therefore
    // hands it a scene of its own.
    void Read(Scene* scene);
    using SceneLexer::LineAndColumn;

  private:
    void ExpectWordText(const char* word);

    // Reads "{ field=value; ... }": readValue reads each field's value, given its name and
    // where it starts, and is false for a field it does not know.
    template <typename ReadValue>
    void ReadFields(const std::string& opening, const std::string& fields, ReadValue readValue);
    // A direction of some length, of whose ("camera", "light").
    Vec3 Direction(const std::string& whose, size_t at);
    void ReadCamera(Scene* scene);
    void ReadLight(Scene* scene);
    // at is where word starts, for messages; depth counts the transforms around the object; outer
    // maps the space they enclose to the scene's.
    void ReadObject(const std::string& word, size_t at, int depth, const Affine& outer,
                    Scene* scene);
    Affine ReadTransformRows();
    void ReadShape(Shape shape, size_t at, const Affine& toScene, Scene* scene);
    void ReadShapeField(const std::string& field, size_t at, SceneObject* object);
    void ReadMaterial(Material* material);
    void ReadPoints(SceneObject* object);
    // places gets one entry per face, in step with the object's faces, so that a bad index can be
    // reported later at its own face.
    void ReadFaces(SceneObject* object, std::vector<size_t>* places);

    const SceneLimits& limits;
    // Counted over all meshes: without them, many meshes each within the limit could together
    // exceed it.
    size_t totalPoints = 0, totalFaces = 0;
};

void SceneReader::Read(Scene* scene) {
    SkipSpace();
    const std::string name = kRayFormatName, version = kRayFormatVersion;
    if (text.compare(pos, name.size(), name) != 0) {
        Fail("expected the header \"" + name + " " + version + "\"");
    }
    pos += name.size();
    // Kept because Number moves the reading on, while a wrong version is to be reported right
    // behind the format's name.
    size_t versionAt = pos;
    // The space is checked first, so digits run onto the name are refused. The versions are
    // compared as numbers, so another spelling of the same value passes.
    if (!SpaceFollows() || Number("the version") != std::strtod(kRayFormatVersion, nullptr)) {
        FailAt(versionAt, "expected the version " + version + " after \"" + name + "\"");
    }
    // A file of the header alone is a valid scene, with the default camera and no lights or
    // objects.
    while (!AtEnd()) {
        size_t at = pos;
        std::string word = Word("camera, directional_light or an object");
        if (word == "camera") {
            ReadCamera(scene);
        } else if (word == "directional_light") {
            ReadLight(scene);
        } else {
            // Any other word is taken for an object at depth 0 under the identity map; ReadObject
            // refuses the ones it does not know.
            ReadObject(word, at, 0, Affine(), scene);
        }
    }
}

// readValue must take exactly the value and leave the ';' to this loop. Empty braces are allowed
// and change nothing, and a field given twice is read twice, the later value overwriting the
// earlier in the callers here.
template <typename ReadValue>
void SceneReader::ReadFields(const std::string& opening, const std::string& fields,
                             ReadValue readValue) {
    Expect('{', opening);
    while (!Accept('}')) {
        size_t at = pos;
        std::string field = Word(fields + " or '}'");
        Expect('=', "after " + field);
        if (!readValue(field, at)) {
            FailAt(at, "expected " + fields + ", not " + Shown(field));
        }
        Expect(';', "after the value of " + field);
    }
}

Vec3 SceneReader::Direction(const std::string& whose, size_t at) {
    Vec3 direction = Triple("the " + whose + "'s direction");
    // The direction is returned as written, not normalised: (0,0,-2) keeps its length of 2. One so
    // short that its square underflows, such as (1e-200,0,0), counts as having no length.
    if (Dot(direction, direction) == 0) {
        FailAt(at, "expected a " + whose + " direction of some length");
    }
    return direction;
}

void SceneReader::ReadCamera(Scene* scene) {
    SceneCamera camera;
    ReadFields("after camera", "a camera field (fov, position, direction)",
               [&](const std::string& field, size_t at) {
                   if (field == "fov") {
                       camera.fov = Number("fov");
                       // Both ends are refused, 0 and 180 themselves included; written as a
                       // negation, the test would refuse a NaN too.
                       if (!(camera.fov > 0 && camera.fov < 180)) {
                           FailAt(at, "expected a field of view between 0 and 180 degrees");
                       }
                   } else if (field == "position") {
                       camera.position = Triple("the camera's position");
                   } else if (field == "direction") {
                       camera.direction = Direction("camera", at);
                   } else {
                       return false;
                   }
                   return true;
               });
    // Replaces the whole camera: of two in a file the last holds, and fields it leaves out take
    // their defaults, not the earlier camera's values.
    scene->camera = camera;
}

void SceneReader::ReadLight(Scene* scene) {
    SceneLight light;
    ReadFields("after directional_light", "a light field (direction, color)",
               [&](const std::string& field, size_t at) {
                   if (field == "direction") {
                       light.direction = Direction("light", at);
                   } else if (field == "color") {
                       light.colour = Triple("the light's color");
                   } else {
                       return false;
                   }
                   return true;
               });
    scene->lights.push_back(light);
}

// Reads four rows "(a,b,c,d)," from just inside the transform's parenthesis. The fourth row has
// its comma as well, because the transformed object follows it.
Affine SceneReader::ReadTransformRows() {
    double rows[4][4];
    for (int r = 0; r < 4; ++r) {
        std::string what = "row " + std::to_string(r + 1) + " of a transform";
        Expect('(', "to open " + what);
        for (int c = 0; c < 4; ++c) {
            if (c > 0) {
                Expect(',', "between the numbers of " + what);
            }
            rows[r][c] = Number(what);
        }
        Expect(')', "to close " + what);
        Expect(',', "after " + what);
    }
    // Affine keeps only three rows, so a last row other than (0,0,0,1) would be lost without
    // notice. The failure is placed after that row, where the object would begin.
    if (!(rows[3][0] == 0 && rows[3][1] == 0 && rows[3][2] == 0 && rows[3][3] == 1)) {
        Fail("expected the object of an affine transform, whose last row is (0,0,0,1)");
    }
    Affine m;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            m.m[r][c] = rows[r][c];
        }
    }
    return m;
}

// Calls itself for the object inside a transform, handing down the combined map, so that only
// shapes reach the scene and each carries its whole transform.
void SceneReader::ReadObject(const std::string& word, size_t at, int depth, const Affine& outer,
                             Scene* scene) {
    // Bounds the recursion, and with it the stack a file can use. With a limit of 2, a shape
    // inside two transforms is read at depth 2 and a third transform's content is refused.
    if (depth > limits.depth) {
        FailAt(at, "expected objects nested at most " + std::to_string(limits.depth) + " deep");
    }
    if (word == "transform" || word == "scale" || word == "translate") {
        Expect('(', "after " + word);
        Affine m;
        if (word == "transform") {
            m = ReadTransformRows();
        } else {
            Vec3 v;
            v.x = Number("the x of " + word);
            Expect(',', "after the x of " + word);
            v.y = Number("the y of " + word);
            Expect(',', "after the y of " + word);
            v.z = Number("the z of " + word);
            Expect(',', "after the z of " + word);
            if (word == "scale") {
                // m starts as the identity, so a scale sets only the diagonal and a translation
                // only the last column.
                m.m[0][0] = v.x, m.m[1][1] = v.y, m.m[2][2] = v.z;
            } else {
                m.m[0][3] = v.x, m.m[1][3] = v.y, m.m[2][3] = v.z;
            }
        }
        // Moves past white space first so that childAt is the place of the child's own word.
        SkipSpace();
        size_t childAt = pos;
        std::string child = Word("the object inside " + word);
        // The inner map is applied first. In a translate by (1,0,0) around a scale by 2, the point
        // (1,0,0) goes to (2,0,0) and then to (3,0,0).
        ReadObject(child, childAt, depth + 1, outer.Then(m), scene);
        Expect(')', "to close " + word);
        return;
    }
    const std::pair<const char*, Shape> shapes[] = {{"sphere", Shape::Sphere},
                                                    {"box", Shape::Box},
                                                    {"cone", Shape::Cone},
                                                    {"polymesh", Shape::Mesh}};
    for (const auto& [name, shape] : shapes) {
        if (word == name) {
            ReadShape(shape, at, outer, scene);
            return;
        }
    }
    // Also reached by a camera or light inside a transform, since those words are recognised only
    // at the top level.
    FailAt(at,
           "expected camera, directional_light or an object (transform, scale, translate, "
           "sphere, box, cone, polymesh), not " +
               Shown(word));
}

void SceneReader::ReadShape(Shape shape, size_t at, const Affine& toScene, Scene* scene) {
    // Checked before the object is read, so the one past the limit is refused at its first word.
    if (scene->objects.size() >= limits.objects) {
        FailAt(at, "expected at most " + std::to_string(limits.objects) + " objects");
    }
    Expect('{', "to open the object");
    SceneObject object;
    object.shape = shape;
    object.toScene = toScene;
    std::vector<size_t> facePlaces;
    while (!Accept('}')) {
        size_t fieldAt = pos;
        std::string field = Word("a field of the object or '}'");
        Expect('=', "after " + field);
        if (field == "material") {
            ReadMaterial(&object.material);
            // A material ends with its own '}', so the ';' after it is optional; the other fields
            // require theirs.
            Accept(';');
        } else if (shape == Shape::Mesh && field == "points") {
            ReadPoints(&object);
            Expect(';', "after the points");
        } else if (shape == Shape::Mesh && field == "faces") {
            ReadFaces(&object, &facePlaces);
            Expect(';', "after the faces");
        } else {
            // A sphere, box or cone with points or faces comes here too, and is refused as having
            // no such field.
            ReadShapeField(field, fieldAt, &object);
        }
    }
    // The indices wait until the object is closed because faces may be written before points. With
    // 4 points, 0 to 3 are accepted and 4 is refused.
    for (size_t i = 0; i < object.faces.size(); ++i) {
        for (int index : object.faces[i]) {
            if (size_t(index) >= object.points.size()) {
                FailAt(facePlaces[i], "expected faces whose points are among the mesh's " +
                                          std::to_string(object.points.size()));
            }
        }
    }
    scene->objects.push_back(std::move(object));
}

void SceneReader::ReadShapeField(const std::string& field, size_t at, SceneObject* object) {
    // Stays null for every field but the cone's three numbers, which makes null the sign of an
    // unknown field.
    double* value = nullptr;
    if (object->shape == Shape::Cone) {
        value = field == "height"          ? &object->height
                : field == "bottom_radius" ? &object->bottomRadius
                : field == "top_radius"    ? &object->topRadius
                                           : nullptr;
    }
    if (!value) {
        const char* fields = object->shape == Shape::Cone
                                 ? "height, bottom_radius, top_radius, material"
                             : object->shape == Shape::Mesh ? "points, faces, material"
                                                            : "material";
        // Does not return, so value is not null below.
        FailAt(at,
               std::string("expected a field of the object (") + fields + "), not " + Shown(field));
    }
    *value = Number(field);
    Expect(';', "after the value of " + field);
}

// Writes into the material the object already has: a colour left out keeps its value, which is the
// default grey unless an earlier material field set it.
void SceneReader::ReadMaterial(Material* material) {
    ReadFields("to open the material", "a material field (diffuse, ambient)",
               [&](const std::string& field, size_t) {
                   if (field == "diffuse") {
                       material->diffuse = Triple("the diffuse colour");
                   } else if (field == "ambient") {
                       material->ambient = Triple("the ambient colour");
                   } else {
                       return false;
                   }
                   return true;
               });
}

void SceneReader::ReadPoints(SceneObject* object) {
    Expect('(', "to open the points");
    do {
        // Tested before each point is read, so the vector never grows past the limit. With a limit
        // of 1000, a second mesh after one of 600 points fails at its 401st.
        if (object->points.size() >= limits.points || totalPoints >= limits.points) {
            Fail("expected at most " + std::to_string(limits.points) +
                 " points in one mesh and in the scene");
        }
        // Appends, so a second points field in one mesh continues the numbering of the first. At
        // least one point is required, as the loop reads before it looks for a comma.
        object->points.push_back(Triple("a point"));
        ++totalPoints;
    } while (Accept(','));
    Expect(')', "to close the points");
}

void SceneReader::ReadFaces(SceneObject* object, std::vector<size_t>* places) {
    Expect('(', "to open the faces");
    do {
        if (object->faces.size() >= limits.faces || totalFaces >= limits.faces) {
            Fail("expected at most " + std::to_string(limits.faces) +
                 " faces in one mesh and in the scene");
        }
        SkipSpace();
        // Taken after the white space, so the place is the face's own '('.
        places->push_back(pos);
        Expect('(', "to open a face");
        std::array<int, 3> face;
        for (int k = 0; k < 3; ++k) {
            if (k > 0) {
                Expect(',', "between the indices of a face");
            }
            face[k] = Index();
        }
        // Only triangles are read: a face of four indices fails here, at the comma after its
        // third.
        Expect(')', "to close a face of three points");
        object->faces.push_back(face);
        ++totalFaces;
    } while (Accept(','));
    Expect(')', "to close the faces");
}

}  // namespace

// Scene is replaced only when the whole text was read, and error is written only on failure.
bool ParseScene(const std::string& text, const std::string& name, Scene* scene, std::string* error,
                const SceneLimits& limits) {
    SceneReader reader(text, limits);
    Scene read;
    try {
        reader.Read(&read);
    } catch (const ParseFailure& failure) {
        // A failure carries just an offset; the line and column are worked out here, once, for a
        // message such as "name:3:7: expected ...".
        auto [line, column] = reader.LineAndColumn(failure.at);
        *error =
            name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + failure.what;
        return false;
    }
    *scene = std::move(read);
    return true;
}

namespace {}  // namespace

std::string SizeInWords(size_t bytes) {
    const char* units[] = {"bytes", "KiB", "MiB", "GiB"};
    int unit = 0;
    // Divides only while nothing is lost: 3145728 becomes 3072 and then "3 MiB", while 1536 stays
    // "1536 bytes".
    while (unit < 3 && bytes >= 1024 && bytes % 1024 == 0) {
        bytes /= 1024, ++unit;
    }
    return std::to_string(bytes) + " " + units[unit];
}

// Whether text, a file's start, can begin a scene: its header after any white space, or the
// header's start so far.
bool CanBeginAScene(const std::string& text) {
    size_t at = text.find_first_not_of(" \t\r\n\f\v");
    if (at == std::string::npos) {
        // Nothing but white space so far, so the header may still come in the next chunk.
        return true;
    }
    const std::string header = kRayFormatName;
    // Compares no more than has been read: with five characters after the white space, only the
    // header's first five must match.
    size_t length = std::min(header.size(), text.size() - at);
    return text.compare(at, length, header, 0, length) == 0;
}

bool ReadSceneFile(const std::string& path, Scene* scene, std::string* error,
                   const SceneLimits& limits) {
    FILE* file = OpenFileWithoutWaiting(path.c_str(), O_RDONLY, "rb");
    std::string notAFile = WhyNotAFile(path.c_str(), file ? fileno(file) : -1);
    const std::string name = ShownName(path);
    if (!file || !notAFile.empty()) {
        *error = name + ": " + (notAFile.empty() ? std::strerror(errno) : notAFile);
        if (file) {
            std::fclose(file);
        }
        return false;
    }
    std::string text;
    char buffer[1 << 16];
    size_t got;
    // Ends with got at 0 at the end of the file or on an error, and above 0 when the chunk would
    // pass the limit. That chunk stays in buffer, not yet in text.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 &&
           text.size() + got <= limits.fileBytes) {
        text.append(buffer, got);
        // Spares reading a long file that is no scene; ParseScene then reports the missing header
        // from the text so far.
        if (!CanBeginAScene(text)) {
            got = 0;  // what follows is not read: its start says it is no scene
            break;
        }
    }
    // The error flag has to be read before the file is closed. A file of exactly the limit is
    // accepted: at 100000 bytes, chunks of 65536 and 34464 fit and the next read gives 0.
    bool failed = std::ferror(file), tooLarge = got > 0;
    std::fclose(file);
    if (tooLarge) {
        // Where the reading stopped: past there the file is not read.
        text.append(buffer, limits.fileBytes - text.size());
        // Text now holds exactly the bytes allowed, so its end is the place where the file should
        // have ended. This lexer serves only to find that place.
        auto [line, column] = SceneLexer(text).LineAndColumn(text.size());
        *error = name + ":" + std::to_string(line) + ":" + std::to_string(column) +
                 ": expected the end of the file within " + SizeInWords(limits.fileBytes);
        return false;
    }
    // Whatever was read before the error is dropped, since a cut-off text would be reported as a
    // mistake in the scene.
    if (failed) {
        *error = name + ": could not be read";
        return false;
    }
    return ParseScene(text, name, scene, error, limits);
}
