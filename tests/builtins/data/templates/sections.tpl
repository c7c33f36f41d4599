$$DocSection(s)$$
one

two $$DocField(a)$$
EndSection
before
$$DocField(s)$$
$$StringBlock(b)$$
$%
Total: % items
%$
$$DocField(b)$$
$$DocSection(t) DocField(t)$$
T1
EndSection
$$DocSection(s)$$
replaced
EndSection
$$DocField(s)$$
$$DocSection(open)$$
swallowed to the end
$$DocField(a)$$
