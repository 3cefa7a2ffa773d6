// The title's form.
