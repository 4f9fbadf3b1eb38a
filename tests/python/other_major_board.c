/* Says it is the board library of version 2.0.0; every other function comes from the real
 * board library it links. */
int board_library_version(void) {
    return 20000;
}
