// A shared library that carries resources for the resource tests.
extern "C" int ResourceTestModuleMarker() {
  return 7;
}
