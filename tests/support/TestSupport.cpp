// The test support library; its parts live in the files beside this one.
