#pragma once

// Direction of a procedure or statement parameter.
enum TParamDirection
{
    pdUnknown,
    pdInput,
    pdOutput,
    pdInputOutput,
    pdReturnValue
};
