// Reads glTF files with the Khronos glTF validator and prints, for each, a line of JSON:
// the file, its errors, warnings, infos, and the first messages.
//     node validate.js VALIDATOR_FOLDER FILE...
const fs = require('fs');
const path = require('path');
const validator = require(path.join(process.argv[2], 'node_modules', 'gltf-validator'));

(async () => {
    for (const file of process.argv.slice(3)) {
        const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
            uri: path.basename(file),
            // Every file must stand alone: nothing outside it may be asked for.
            externalResourceFunction: (uri) => Promise.reject(new Error('asked for ' + uri)),
        });
        const issues = report.issues;
        console.log(JSON.stringify({
            file,
            errors: issues.numErrors,
            warnings: issues.numWarnings,
            infos: issues.numInfos,
            messages: issues.messages.slice(0, 5).map((m) => m.code + ': ' + m.message),
        }));
    }
})().catch((error) => {
    console.error(error);
    process.exit(1);
});
