// Freezing the arguments of a bound shader: when an object statement
// binds a shader, every variable its arguments read (each min or max of
// an array, each dereference) is read once, then, so that rendering later
// sees the scene as it was when the shader was bound.
#pragma once

struct bound_shader;
struct ccall;

// The bound shader of a compiled shader call (translated as bound): its
// arguments' leaves read in frames of the calls' static distances, in
// the order the call would evaluate them. An array or external argument
// stops the run.
bound_shader *bind_shader(const ccall *call);

// Frees a bound shader that nothing holds any more.
void free_bound_shader(bound_shader *shader);
