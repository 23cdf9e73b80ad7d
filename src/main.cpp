/*
 * Hands the whole process to lomir::run, which does not return.
 */
#include "lib.hpp"

int main() { lomir::run(); }
