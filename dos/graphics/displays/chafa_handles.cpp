/*
 * Detects the terminal through libchafa's default database, returning an owning handle.
 */
#include "chafa_handles.h"

namespace graphics::displays {

TermInfoHandle detected_term_info(char** environment)
{
    return TermInfoHandle(chafa_term_db_detect(chafa_term_db_get_default(), environment));
}

}
