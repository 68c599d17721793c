// Prints the program's vocabulary, one text a line, for the letter-for-letter check.
#include <sync/Identifiers.h>
#include <sync/StringConstants.h>

#include <iostream>

int main()
{
    for (const auto& id : IDs::all())
        std::cout << "id " << id.toString() << "\n";

#define MIXORA_STRING_CONSTANT(name, text) std::cout << "const " << Consts::name << "\n";
#include <sync/StringConstantList.h>
#undef MIXORA_STRING_CONSTANT

    std::cout << "gainFloor " << Consts::gainFloor << "\n";
    return 0;
}
