$$DocField(name)$$
Number: 
<!-- $$DocField(a)$$ -->
x $$DocField(a)$$ y
$$DocField(missing)$$
$$DocField(flag)$$ $$DocField(price)$$
$$DocField(when)$$
$$DocField(word)$$
$$Unknown(a)$$
$$DocField)a($$
$$DocField(a)
after
