// Puts the library files of static/ in place from node_modules (npm runs it after
// `npm ci`): jQuery 3.7.1 minified, Flot's source folder, and the Simple Grid stylesheet
// compiled from its SCSS. The files are build inputs and never committed.
import { copyFileSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import * as sass from "sass";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const modules = join(root, "node_modules");
const js = join(root, "static", "js");
const css = join(root, "static", "css");
mkdirSync(js, { recursive: true });
mkdirSync(css, { recursive: true });

copyFileSync(join(modules, "jquery", "dist", "jquery.min.js"), join(js, "jquery-3.7.1.min.js"));

// Flot's source folder: its canvas and colour scripts, the core, the plug-ins and jQuery 1.8.3.
const flot = join(modules, "flot", "source");
const flotFiles = readdirSync(flot).filter((name) => name.endsWith(".js"));
for (const name of flotFiles) copyFileSync(join(flot, name), join(js, name));

// The SCSS divides with "/", which this pinned sass still accepts with a warning per use.
const grid = sass.compile(join(modules, "simplegrid", "simple-grid.scss"), {
  style: "compressed",
  silenceDeprecations: ["slash-div"],
});
writeFileSync(join(css, "simple-grid.min.css"), grid.css);

// Marks the lock file these files came from; tools/setup.sh reinstalls when it changes.
copyFileSync(join(root, "package-lock.json"), join(modules, ".static-installed-lock"));

console.log(`install-static: jquery-3.7.1.min.js, ${flotFiles.length} files of Flot, simple-grid.min.css`);
