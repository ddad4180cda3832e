<?php // caret: 2:31
class A extends B implements I, J
{
}
