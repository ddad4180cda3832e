<?php // caret: 2:23
interface I extends J, K
{
}
