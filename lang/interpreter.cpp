/*
 * Reports an error and calls fatal_exit for a null root.
 */
#include "lang/interpreter.h"

#include "lang/console.h"
#include "lang/error_stops.h"

void interpret(ast_node *root) {
  if (!root) {
    console_printf("Error - interpreter error\n");
    fatal_exit();
  }
}
