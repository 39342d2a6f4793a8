// A reader's source in a folder that forgot its CMakeLists.txt.
int ReaderVersion() {
    return 1;
}
